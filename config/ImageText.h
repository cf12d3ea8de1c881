#pragma once

#include "ConfigImage.h"

#include <string>

namespace vardel {

// What a configuration image holds, as lines of text: driver, homing and resolution with their list
// texts, each axis' step count and acceleration, and the bytes.
std::string ConfigImageText(const TConfigImage& image);

// The image's bytes as hex digits: "01019001909B9B80".
std::string ConfigImageBytes(const TConfigImage& image);

} // namespace vardel
