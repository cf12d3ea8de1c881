#pragma once

#include <windows.h>

namespace vardel {

// While an object of this class lives, Ctrl-C, Ctrl-Break and the console's close no longer end
// this program at once: each sets Event(), which stays set until the next object is made while
// none lives.
// A console closed (or the user logging off) still ends this program once the handler has
// returned, as Windows does it.
class TConsoleStop {
public:
    TConsoleStop();
    TConsoleStop(const TConsoleStop&) = delete;
    TConsoleStop& operator=(const TConsoleStop&) = delete;
    TConsoleStop(TConsoleStop&&) = delete;
    TConsoleStop& operator=(TConsoleStop&&) = delete;
    ~TConsoleStop();

    [[nodiscard]] static HANDLE Event();
};

} // namespace vardel
