/*
 * Hands a text out of the program, either to the clipboard as UTF-16 or to a file the user names
 * as UTF-8.
 */
#include "TextExport.h"

#include "platform/Exceptions.h"
#include "platform/windows/WideText.h"

#include <array>
#include <commdlg.h>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace vardel::win32 {

void CopyToClipboard(HWND owner, const std::wstring& text) {
    if (OpenClipboard(owner) == 0) {
        return;
    }
    EmptyClipboard();
    // One more for the closing null: "abc" takes (3 + 1) * 2 = 8 bytes. Once SetClipboardData
    // succeeds, the system owns the memory.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        std::memcpy(GlobalLock(memory), text.c_str(), bytes);
        GlobalUnlock(memory);
        if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
            GlobalFree(memory); // the clipboard took it not
        }
    }
    CloseClipboard();
}

void SaveTextAs(HWND owner, const std::string& what, const std::wstring& fileName,
                const std::wstring& text) {
    const std::wstring title = WideFromUtf8("Save " + what);
    std::array<wchar_t, MAX_PATH> path{};
    // At most 259 characters are copied into the zeroed 260, so a longer name is cut and still
    // ends in a null.
    fileName.copy(path.data(), path.size() - 1);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = L"Text files (*.txt)\0*.txt\0All files (*.*)\0*.*\0";
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.lpstrTitle = title.c_str();
    dialog.lpstrDefExt = L"txt";
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    if (GetSaveFileNameW(&dialog) == 0) {
        return;
    }
    const std::string bytes = Utf8FromWide(text);
    std::ofstream file(std::filesystem::path(path.data()), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the check, because the last bytes may be written only now and a full disk
    // would show here.
    file.close();
    if (!file) {
        throw Exception(what + " could not be saved in " + Utf8FromWide(path.data()));
    }
}

} // namespace vardel::win32
