#pragma once

#include <windows.h>

#include <string>

namespace vardel::win32 {

// Puts `text` on the clipboard, for `owner`.
void CopyToClipboard(HWND owner, const std::wstring& text);

// Asks where to save `text`, `what` it is ("avrdude's messages"), starting at `fileName`, and
// saves it there in UTF-8; nothing when the user cancels. Throws Exception naming the file when it
// cannot be written.
void SaveTextAs(HWND owner, const std::string& what, const std::wstring& fileName,
                const std::wstring& text);

} // namespace vardel::win32
