#pragma once

#include "BoardRun.h"
#include "board/AvrdudeLists.h"
#include "board/BoardError.h"
#include "board/SessionProgress.h"
#include "platform/ApplicationText.h"

#include <windows.h>

#include <chrono>
#include <ctime>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardel::win32 {

// What the board dialogs share of their windows: their class, their clocks, their lists of
// avrdude's entries, the measure and the setting of their texts, and a run's step and its end.

// Registers a dialog's window class of `name`, drawn in the dialog colour with the arrow cursor.
void RegisterDialogClass(HINSTANCE instance, const wchar_t* name, WNDPROC windowProc);

// The steady clock's time, for a run's seconds; the time of day, for a run's headline.
std::chrono::milliseconds SteadyNow();
std::tm LocalNow();

// Tells `model` how a run ended, from its last event: its outcome, or its failure.
template <class Model> void TellTheEnd(const TBoardEvent& event, Model& model) {
    if (event.Outcome) {
        model.Succeeded(*event.Outcome, SteadyNow(), LocalNow());
        return;
    }
    try {
        std::rethrow_exception(event.Failure);
    } catch (const EBoardError& failure) {
        model.Failed(failure, LocalNow());
    } catch (...) {
        model.Failed(EBoardError(MessageToShow(std::current_exception()).value_or("")), LocalNow());
    }
}

// Draws a run's step and its bar; with no run, `step` says `idle` and the bar is empty and off (its
// place kept: nothing jumps when a run starts).
void DrawRunProgress(HWND step, HWND bar, const std::optional<TRunProgress>& progress,
                     const std::string& idle);

// "id — description", as avrdude lists it.
std::wstring EntryText(const TAvrdudeEntry& entry);
// The list's entries replaced by these.
void Fill(HWND list, const std::vector<TAvrdudeEntry>& entries);
// The index of the entry of that id, -1 for none.
int IndexOf(const std::vector<TAvrdudeEntry>& entries, const std::string& id);
// The list's selected index, -1 for none.
int Selected(HWND list);

// Text for a multi-line edit: its lines end in CR LF, with no empty line after the last (unless
// `lastLineEnds`); avrdude's lone carriage returns go.
std::wstring EditText(std::string_view text, bool lastLineEnds = false);
// Sets a control's text when it differs: a text set anew moves the caret and the scroll position
// back to the start. True when it changed.
bool SetText(HWND control, const std::wstring& text);
void Enable(HWND control, bool enabled);

// The size of a caption in one line in `font`, its access key's mark left out (measured without
// it: Wine measures a caption with the mark a few pixels short of what it draws).
SIZE Measured(HWND window, HFONT font, const std::wstring& text);
// The width of an average character of `font` and the height of its line.
SIZE LineOf(HWND window, HFONT font);

} // namespace vardel::win32
