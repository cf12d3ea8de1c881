#include "ConsoleStop.h"

namespace vardel {
namespace {

BOOL WINAPI NoteStop(DWORD /*event*/) {
    SetEvent(TConsoleStop::Event());
    return TRUE;
}

} // namespace

TConsoleStop::TConsoleStop() {
    ResetEvent(Event());
    SetConsoleCtrlHandler(NoteStop, TRUE);
}

TConsoleStop::~TConsoleStop() {
    SetConsoleCtrlHandler(NoteStop, FALSE);
}

HANDLE TConsoleStop::Event() {
    // One for the whole run of this program: a handler still running on its own thread when an
    // object ends never sees it closed.
    static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

} // namespace vardel
