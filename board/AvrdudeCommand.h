#pragma once

#include "BoardConnection.h"
#include "config/ConfigImage.h"

#include <chrono>
#include <string>
#include <vector>

namespace vardel {

// avrdude's arguments to ask the programmer which it is, touching no memory: with -v, a programmer
// of the STK500 version 1 family (and the boot loaders that answer as one) names its hardware and
// firmware versions.
std::vector<std::string> AvrdudeIdentifyArguments(const TBoardConnection& connection);

// avrdude's arguments for one run that reads the whole EEPROM, writes the image into addresses 0
// to 7 and nothing else (no chip erase, no padding), verifies it, and reads the whole EEPROM
// again: both reads as Intel HEX on standard output, one after the other. No firmware runs
// between them, which could change its own EEPROM bytes in between.
std::vector<std::string> AvrdudeWriteArguments(const TBoardConnection& connection,
                                               const TConfigImage& image);

// avrdude's arguments to read the EEPROM as Intel HEX on standard output.
std::vector<std::string> AvrdudeReadArguments(const TBoardConnection& connection);

// How many progress bars avrdude draws for each: none for the question; reading, writing,
// verifying and reading again; or reading.
inline constexpr int kIdentifyProgressBars = 0;
inline constexpr int kWriteProgressBars = 4;
inline constexpr int kReadProgressBars = 1;

// How long avrdude may take before the board has answered, and how long its run may stand still
// once it has; then it is ended. avrdude's own retries would take about a minute.
inline constexpr std::chrono::seconds kAnswerTimeout{18};
inline constexpr std::chrono::seconds kStallTimeout{15};
// When the user is told that the board has not answered yet.
inline constexpr std::chrono::seconds kWaitNotice{2};

} // namespace vardel
