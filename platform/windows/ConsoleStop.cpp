#include "ConsoleStop.h"

namespace vardel {
namespace {

BOOL WINAPI NoteStop(DWORD /*event*/) {
    SetEvent(TConsoleStop::Event());
    return TRUE;
}

} // namespace

namespace {
// How many objects live: a stop noted by an outer one (a run of many boards) holds for the inner
// ones (each board's avrdude).
int living = 0; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
} // namespace

TConsoleStop::TConsoleStop() {
    if (living++ == 0) {
        ResetEvent(Event());
    }
    SetConsoleCtrlHandler(NoteStop, TRUE);
}

TConsoleStop::~TConsoleStop() {
    --living;
    SetConsoleCtrlHandler(NoteStop, FALSE);
}

HANDLE TConsoleStop::Event() {
    // One for the whole run of this program: a handler still running on its own thread when an
    // object ends never sees it closed.
    static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

} // namespace vardel
