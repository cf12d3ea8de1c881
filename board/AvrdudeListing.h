#pragma once

#include "AvrdudeLists.h"

#include <filesystem>
#include <vector>

namespace vardel {

// What an avrdude knows: its programmers (the serial ones first) and its parts.
struct TAvrdudeLists {
    std::vector<TAvrdudeEntry> Programmers;
    std::vector<TAvrdudeEntry> Parts;
};

// Asks the avrdude at `avrdude` for its lists (-c '?', -c '*/s', -p '?'). Throws EBoardError
// when it cannot be started or lists nothing.
TAvrdudeLists ReadAvrdudeLists(const std::filesystem::path& avrdude);

} // namespace vardel
