#include "DialogControls.h"

#include "platform/ClockTime.h"
#include "platform/windows/WideText.h"

#include <algorithm>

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

std::wstring EntryText(const TAvrdudeEntry& entry) {
    return WideFromUtf8(entry.Id + " \u2014 " + entry.Description);
}

void Fill(HWND list, const std::vector<TAvrdudeEntry>& entries) {
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (const auto& entry : entries) {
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
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size()) {
            ++i; // "&&" is one ampersand
        }
        measured += text[i];
    }
    RECT bounds{};
    HDC dc = GetDC(window);
    HGDIOBJ previous = SelectObject(dc, font);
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
