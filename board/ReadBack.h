#pragma once

#include "config/ConfigImage.h"

#include <string>
#include <string_view>

namespace vardel {

// The configuration image at EEPROM addresses 0 to 7 of what avrdude read back (Intel HEX), read
// as strictly as a configuration file. Throws EBoardError when it holds none, naming why (an
// erased EEPROM reads all FF).
TConfigImage BoardImage(std::string_view readBack);

// Throws EBoardError unless the board now holds the image that was written.
void CheckReadBack(const TConfigImage& written, const TConfigImage& read);

// What a write's run printed: the whole EEPROM as read before the write and after it, each an
// Intel HEX text. One that is not there whole (the run failed before its end-of-file record) is
// empty.
struct TEepromReads {
    std::string Before;
    std::string After;
};
TEepromReads SplitEepromReads(std::string_view output);

// Throws EBoardError unless the EEPROM after the write holds the image at addresses 0 to 7 and
// every other address as before it, naming the addresses that changed. Returns the image held.
TConfigImage CheckWrittenEeprom(const TEepromReads& reads, const TConfigImage& written);

} // namespace vardel
