/*
 * Gives the board dialogs shared helpers over plain window handles. Nothing is kept between calls:
 * what a helper needs to know, such as whether a bar is already moving, it reads from the window.
 * The step text of a run goes through SetText, which leaves an unchanged text alone. Fill, IndexOf
 * and Selected work together by position: an index into the entries stands for the same row of the
 * list, as long as the combo box does not sort.
 */
#include "DialogControls.h"

#include "WindowText.h"
#include "platform/ClockTime.h"
#include "platform/windows/WideText.h"

#include <algorithm>
#include <cmath>
#include <commctrl.h>

namespace vardel::win32 {

void RegisterDialogClass(HINSTANCE instance, const wchar_t* name, WNDPROC windowProc) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpszClassName = name;
    windowClass.hInstance = instance;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    RegisterClassExW(&windowClass);
}

std::chrono::milliseconds SteadyNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

std::tm LocalNow() {
    return LocalTimeOf(TimeNow());
}

void DrawRunProgress(HWND step, HWND bar, const std::optional<TRunProgress>& progress,
                     const std::string& idle) {
    // The bar counts in thousandths of the run: a Done of 0.375 is drawn at position 375.
    constexpr int kSteps = 1000;
    const auto style = static_cast<DWORD>(GetWindowLongW(bar, GWL_STYLE));
    // The bar keeps its place, empty and greyed while no run goes on: the dialog does not jump
    // when a run starts, nor leave a blank band before it.
    EnableWindow(bar, progress ? TRUE : FALSE);
    ShowWindow(bar, SW_SHOWNA);
    if (!progress) {
        SetText(step, WideFromUtf8(idle));
        // The animation is stopped first, while the bar still has the marquee style, and only then
        // is the style bit taken away.
        if ((style & PBS_MARQUEE) != 0) {
            SendMessageW(bar, PBM_SETMARQUEE, FALSE, 0);
            SetWindowLongW(bar, GWL_STYLE, static_cast<LONG>(style & ~DWORD{PBS_MARQUEE}));
        }
        SendMessageW(bar, PBM_SETRANGE32, 0, kSteps);
        SendMessageW(bar, PBM_SETPOS, 0, 0);
        // A marquee's last block is not painted over by the style's change alone.
        RedrawWindow(bar, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE);
        return;
    }
    SetText(step, WideFromUtf8(progress->Step + " (" + progress->Count + ")"));
    if (progress->Done) {
        if ((style & PBS_MARQUEE) != 0) {
            SendMessageW(bar, PBM_SETMARQUEE, FALSE, 0);
            SetWindowLongW(bar, GWL_STYLE, static_cast<LONG>(style & ~DWORD{PBS_MARQUEE}));
        }
        SendMessageW(bar, PBM_SETRANGE32, 0, kSteps);
        SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(std::lround(*progress->Done * kSteps)),
                     0);
    } else if ((style & PBS_MARQUEE) == 0) {
        // Moving, with no fraction to show.
        SetWindowLongW(bar, GWL_STYLE, static_cast<LONG>(style | PBS_MARQUEE));
        // Reached only when the style was not yet set, so repeated calls during one step do not
        // start the movement anew.
        SendMessageW(bar, PBM_SETMARQUEE, TRUE, 0);
    }
}

std::wstring EditText(std::string_view text, bool lastLineEnds) {
    std::wstring wide;
    // Each line feed becomes CR LF and each carriage return is dropped, so both kinds of line end
    // come out alike: "a\r\nb\n\n" becomes "a\r\nb\r\n\r\n", and the loop below then takes both
    // closing line ends off unless lastLineEnds is set.
    for (const wchar_t c : WideFromUtf8(text)) {
        if (c == L'\n') {
            wide += L"\r\n";
        } else if (c != L'\r') {
            wide += c;
        }
    }
    while (!lastLineEnds && wide.ends_with(L"\r\n")) {
        wide.resize(wide.size() - 2);
    }
    return wide;
}

bool SetText(HWND control, const std::wstring& text) {
    if (WindowText(control) == text) {
        return false;
    }
    SetWindowTextW(control, text.c_str());
    return true;
}

void Enable(HWND control, bool enabled) {
    EnableWindow(control, enabled ? TRUE : FALSE);
}

std::wstring EntryText(const TAvrdudeEntry& entry) {
    return WideFromUtf8(entry.Id + " \u2014 " + entry.Description);
}

void Fill(HWND list, const std::vector<TAvrdudeEntry>& entries) {
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (const auto& entry : entries) {
        // The temporary text lives until the end of the statement, which is enough, as
        // SendMessageW returns only after the list has handled it.
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(EntryText(entry).c_str()));
    }
}

int IndexOf(const std::vector<TAvrdudeEntry>& entries, const std::string& id) {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&id](const TAvrdudeEntry& entry) { return entry.Id == id; });
    return found == entries.end() ? -1 : static_cast<int>(found - entries.begin());
}

int Selected(HWND list) {
    return static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0));
}

SIZE Measured(HWND window, HFONT font, const std::wstring& text) {
    std::wstring measured;
    // Drops each access mark and keeps the character after it: "&Copy" is measured as "Copy", "A
    // && B" as "A & B"; a lone ampersand at the end stays.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size()) {
            ++i; // "&&" is one ampersand
        }
        measured += text[i];
    }
    RECT bounds{};
    HDC dc = GetDC(window);
    HGDIOBJ previous = SelectObject(dc, font);
    // DT_CALCRECT draws nothing and only sets bounds; DT_NOPREFIX counts the ampersands still left
    // as ordinary characters.
    DrawTextW(dc, measured.data(), static_cast<int>(measured.size()), &bounds,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
    return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

SIZE LineOf(HWND window, HFONT font) {
    TEXTMETRICW metrics{};
    HDC dc = GetDC(window);
    HGDIOBJ previous = SelectObject(dc, font);
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
    return {metrics.tmAveCharWidth, metrics.tmHeight};
}

} // namespace vardel::win32
