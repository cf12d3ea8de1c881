#pragma once

#include "AvrdudeResolution.h"
#include "FrontEnd.h"
#include "ProgrammerAnswer.h"

#include <optional>
#include <string>

namespace vardel {

// What a session does with the board's EEPROM.
enum class TBoardAccess { Write, Read };

// Whether the programmer may be a boot loader, whose answer must be known before the EEPROM is
// touched: some boot loaders take every EEPROM access for a flash access, or read EEPROM at other
// addresses. So is every programmer that works through the chip's own code, and every one that
// speaks an STK500 protocol, which an ISP programmer and a boot loader both may.
bool AsksWhoAnswers(const TProgrammerEntry& programmer);

// Throws EBoardError for a programmer that cannot do the access at all, whatever answers: avrdude
// 7.1 sends the mib510 a 256-byte block for each 4-byte EEPROM page and crashes.
void CheckProgrammerFor(const TResolvedConnection& connection, TBoardAccess access,
                        TFrontEnd frontEnd);

// What the user says of the board's boot loader, beyond the connection.
struct TBoardTrust {
    bool BootLoaderWritesEeprom = false; // known to the user to read and write EEPROM right
    TFrontEnd FrontEnd = TFrontEnd::CommandLine;
    // When set, what the user said holds only for a boot loader that answers so: the user was
    // asked of this one, and another that answers now is refused.
    std::optional<TProgrammerAnswer> VouchedAnswer;
};

// Why the EEPROM is not reached through the programmer that answered, and whether the user may
// say that it does (an answer this tool does not know, rather than one known to go wrong).
struct TBootLoaderRefusal {
    std::string Message;
    bool Vouchable = false;
};

// None when the programmer that answered is known to reach the EEPROM right (ATmegaBOOT 1.16,
// Caterina, or the ArduinoISP sketch, an ISP programmer) or the user has said so of it; else why
// not, saying what to do instead. Optiboot 4 (flash only) and the Arduino Mega's boot loader (reads
// EEPROM at twice the address) are refused always, a boot loader on USB that names nothing too.
// Call only for a programmer that AsksWhoAnswers.
std::optional<TBootLoaderRefusal> BootLoaderRefusal(const TProgrammerAnswer& answer,
                                                    const TResolvedConnection& connection,
                                                    TBoardAccess access, const TBoardTrust& trust);

} // namespace vardel
