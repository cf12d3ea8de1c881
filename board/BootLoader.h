#pragma once

#include "BoardConnection.h"

#include <optional>
#include <string>
#include <string_view>

namespace vardel {

// What a run does with the board's EEPROM.
enum class TBoardAccess { Write, Read };

// Whether avrdude reaches the board through a programmer that may be a boot loader answering in
// the STK500 version 1 protocol. Some such boot loaders take every EEPROM access for a flash
// access: a write would land in the controller's firmware. Which one answers must be known first.
bool MayBeBootLoader(const TBoardConnection& connection);

// The hardware and firmware versions a programmer of the STK500 version 1 family names, as avrdude
// -v shows them ("Hardware Version: 2", "Firmware Version: 1.16").
struct TProgrammerVersion {
    int Hardware = 0;
    int Major = 0;
    int Minor = 0;
};

// The versions in avrdude's -v messages, or none when they name none.
std::optional<TProgrammerVersion> ProgrammerVersionIn(std::string_view messages);

// Throws EBoardError, saying what to do instead, unless the programmer that answered (as avrdude's
// -v `messages` name it) is known to reach the EEPROM itself: ATmegaBOOT 1.16, or the ArduinoISP
// sketch, an ISP programmer. Optiboot 4 is always refused; any other only when the user has not
// said that it writes EEPROM. `howToTrust` tells the user how to say so ("say so with
// --boot-loader-writes-eeprom").
void CheckBootLoader(std::string_view messages, const TBoardConnection& connection,
                     TBoardAccess access, bool writesEeprom, std::string_view howToTrust);

} // namespace vardel
