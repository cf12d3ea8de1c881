#pragma once

#include "AvrdudeResolution.h"

#include <chrono>
#include <string>
#include <vector>

namespace vardel {

// avrdude's arguments for one session with the board, in which the tool decides: avrdude names
// the programmer that answered (-v) and waits in its terminal (-t) for the tool's commands, which
// read the whole EEPROM and end the terminal. For a write, avrdude then writes `imageFile` into
// the EEPROM with no chip erase (-D), which would also wipe the flash, verifies it, and reads the
// whole EEPROM back as Intel HEX on standard output. The image file must exist from the start
// (avrdude checks it before the terminal) and get its bytes only once the tool has decided: while
// it is empty, avrdude writes nothing, whatever ends the terminal.
std::vector<std::string> AvrdudeSessionArguments(const TResolvedConnection& connection, bool writes,
                                                 const std::string& imageFile);

// avrdude's arguments to ask the chip behind the connection's programmer for its signature and
// nothing else: no memory named (-U), no erase, and avrdude's no-write mode (-n) besides. A
// programmer of the STK500 version 1 protocols tries to reach the chip once (-x attempts=1); no
// other takes that parameter in avrdude 7.1, and one that takes no parameter refuses it.
std::vector<std::string> AvrdudeSignatureArguments(const TResolvedConnection& connection);

// How many progress bars avrdude draws in a session: the dump of the EEPROM; for a write then
// the write, its verify and the read back.
inline constexpr int kReadProgressBars = 1;
inline constexpr int kWriteProgressBars = 4;

// How long avrdude may take before the board has answered, how long a session may stand still
// once it has (avrdude's own retries would take about a minute), and how long a whole session
// may take, whatever moves: then avrdude is ended.
inline constexpr std::chrono::seconds kAnswerTimeout{18};
inline constexpr std::chrono::seconds kStallTimeout{15};
inline constexpr std::chrono::seconds kSessionTimeout{120};
// When the user is told that the board has not answered yet.
inline constexpr std::chrono::seconds kWaitNotice{2};

} // namespace vardel
