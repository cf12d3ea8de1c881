#pragma once

#include "AvrdudeLists.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vardel {

// What an avrdude knows: its programmers (the serial ones first) and its parts.
struct TAvrdudeLists {
    std::vector<TAvrdudeEntry> Programmers;
    std::vector<TAvrdudeEntry> Parts;
};

// What avrdude printed for a run that touches no port: its standard output and its messages.
struct TAvrdudeAnswer {
    std::string Output;
    std::string Errors;
};

// Runs the avrdude at `avrdude` with `arguments`, which touch no port, within a few seconds.
// Throws EBoardError when it cannot be started, crashes, is stopped by the user or does not end in
// time; but for the first, the message goes on with `consequence` if there is one.
TAvrdudeAnswer AskAvrdude(const std::filesystem::path& avrdude,
                          const std::vector<std::string>& arguments,
                          const std::string& consequence = {});

// Asks the avrdude at `avrdude` for its lists (-c '?', -c '*/s', -p '?'). Throws EBoardError
// when it cannot be started or lists nothing.
TAvrdudeLists ReadAvrdudeLists(const std::filesystem::path& avrdude);

} // namespace vardel
