#pragma once

#include "ConfigImage.h"

#include <array>
#include <string>
#include <string_view>

namespace vardel {

// The file the configuration is written to, relative to the working directory.
inline constexpr std::string_view kConfigFileName = "config.eep";

// The Intel HEX end-of-file record.
inline constexpr std::string_view kEndOfFileRecord = ":00000001FF";

// The two lines of the Intel HEX file, without line ends: one data record holding the image at
// address 0, then the end-of-file record.
std::array<std::string, 2> FormatConfigFile(const TConfigImage& image);

} // namespace vardel
