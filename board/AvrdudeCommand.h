#pragma once

#include "BoardConnection.h"
#include "config/ConfigImage.h"

#include <chrono>
#include <string>
#include <vector>

namespace vardel {

// avrdude's arguments to write the image into EEPROM addresses 0 to 7 and nothing else (no chip
// erase, no padding), verify it, and read the EEPROM back as Intel HEX on standard output.
std::vector<std::string> AvrdudeWriteArguments(const TBoardConnection& connection,
                                               const TConfigImage& image);

// avrdude's arguments to read the EEPROM as Intel HEX on standard output.
std::vector<std::string> AvrdudeReadArguments(const TBoardConnection& connection);

// How many progress bars avrdude draws for each: writing, verifying and reading; or reading.
inline constexpr int kWriteProgressBars = 3;
inline constexpr int kReadProgressBars = 1;

// How long avrdude may take before the board has answered, and how long its run may stand still
// once it has; then it is ended. avrdude's own retries would take about a minute.
inline constexpr std::chrono::seconds kAnswerTimeout{18};
inline constexpr std::chrono::seconds kStallTimeout{15};
// When the user is told that the board has not answered yet.
inline constexpr std::chrono::seconds kWaitNotice{2};

} // namespace vardel
