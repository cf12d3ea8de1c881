#pragma once

#include "board/AvrdudeLists.h"

#include <windows.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

namespace vardel::win32 {

// What the board dialogs share of their windows: their class, their clocks, their lists of
// avrdude's entries and the measure of their texts.

// Registers a dialog's window class of `name`, drawn in the dialog colour with the arrow cursor.
void RegisterDialogClass(HINSTANCE instance, const wchar_t* name, WNDPROC windowProc);

// The steady clock's time, for a run's seconds; the time of day, for a run's headline.
std::chrono::milliseconds SteadyNow();
std::tm LocalNow();

// "id — description", as avrdude lists it.
std::wstring EntryText(const TAvrdudeEntry& entry);
// The list's entries replaced by these.
void Fill(HWND list, const std::vector<TAvrdudeEntry>& entries);
// The index of the entry of that id, -1 for none.
int IndexOf(const std::vector<TAvrdudeEntry>& entries, const std::string& id);
// The list's selected index, -1 for none.
int Selected(HWND list);

// The size of a caption in one line in `font`, its access key's mark left out (measured without
// it: Wine measures a caption with the mark a few pixels short of what it draws).
SIZE Measured(HWND window, HFONT font, const std::wstring& text);
// The width of an average character of `font` and the height of its line.
SIZE LineOf(HWND window, HFONT font);

} // namespace vardel::win32
