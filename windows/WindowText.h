#pragma once

#include <windows.h>

#include <string>

namespace vardel::win32 {

// The text of a window of this process: a control's caption or contents.
inline std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

} // namespace vardel::win32
