#pragma once

#include "platform/Exceptions.h"

namespace vardel {

// A write or read of the board that failed, or a board whose EEPROM holds no configuration.
class EBoardError : public Exception {
public:
    using Exception::Exception;
};

// A programmer, port, part or baud rate that cannot be handed to avrdude.
class EBoardSettingError : public Exception {
public:
    using Exception::Exception;
};

} // namespace vardel
