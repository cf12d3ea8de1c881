#pragma once

#include "ControllerSettings.h"
#include "platform/Exceptions.h"

namespace vardel {

// Settings that the image cannot hold: a step count outside 0..65535 or an acceleration outside
// 0..220 (a negative value can only be pasted into an entry).
class ERangeError : public Exception {
public:
    using Exception::Exception;
};

// Throws ERangeError, naming the axis, the value and the allowed range, unless every value of the
// settings fits its field of the image.
void CheckEncodable(const TControllerSettings& settings);

} // namespace vardel
