#pragma once

#include "ConfigImage.h"
#include "ConfiguratorControls.h"

#include <optional>
#include <string>

namespace vardel {

// What "create EE config file" would make of the controls as they are now: the image, or none
// with the message the command would show.
struct TImagePreview {
    std::optional<TConfigImage> Image;
    std::string Refusal;
};

// Runs the command's checks and clamps on copies of the controls' values, so that a preview that
// follows every keystroke neither clamps an entry nor turns it red while the user types; the
// controls and their line buffer are left as they are.
TImagePreview PreviewImage(const TConfiguratorControls& controls);

} // namespace vardel
