#pragma once

#include "config/ConfigImage.h"

#include <ostream>
#include <string_view>

namespace vardel::cli {

enum class TShowFormat { Text, Json };

// Prints the settings a configuration image holds: driver, homing and resolution with their list
// texts, each axis' step count and acceleration, and the bytes. An acceleration above the window's
// limit, or flag bits the window never sets, are reported on `warnings`.
void ShowConfigImage(const TConfigImage& image, TShowFormat format, std::ostream& out,
                     std::ostream& warnings);

} // namespace vardel::cli
