#pragma once

#include "config/ConfigImage.h"

#include <string_view>

namespace vardel {

// The configuration image at EEPROM addresses 0 to 7 of what avrdude read back (Intel HEX), read
// as strictly as a configuration file. Throws EBoardError when it holds none, naming why (an
// erased EEPROM reads all FF).
TConfigImage BoardImage(std::string_view readBack);

// Throws EBoardError unless the board now holds the image that was written.
void CheckReadBack(const TConfigImage& written, const TConfigImage& read);

} // namespace vardel
