#include "BoardChoices.h"

#include "platform/windows/WideText.h"

#include <windows.h>

namespace vardel::win32 {
namespace {

constexpr const wchar_t* kKey = L"Software\\Vardel\\Board";

std::string ReadText(HKEY key, const wchar_t* name) {
    DWORD size = 0;
    if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS) {
        return {};
    }
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, text.data(), &size) !=
        ERROR_SUCCESS) {
        return {};
    }
    text.resize(size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') {
        text.pop_back();
    }
    return Utf8FromWide(text);
}

bool ReadFlag(HKEY key, const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    return RegGetValueW(key, nullptr, name, RRF_RT_REG_DWORD, nullptr, &value, &size) ==
               ERROR_SUCCESS &&
           value != 0;
}

void WriteText(HKEY key, const wchar_t* name, const std::string& text) {
    const std::wstring wide = WideFromUtf8(text);
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                   static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
}

void WriteFlag(HKEY key, const wchar_t* name, bool flag) {
    const DWORD value = flag ? 1 : 0;
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

// The key, made if need be; none when it cannot be written.
HKEY OpenToWrite() {
    HKEY key = nullptr;
    return RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                           nullptr) == ERROR_SUCCESS
               ? key
               : nullptr;
}

} // namespace

TBoardChoices LoadBoardChoices() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return {};
    }
    TBoardChoices choices{ReadText(key, L"Programmer"), ReadText(key, L"Port"),
                          ReadText(key, L"Part"), ReadText(key, L"Baud")};
    RegCloseKey(key);
    return choices;
}

void SaveBoardChoices(const TBoardChoices& choices) {
    HKEY key = OpenToWrite();
    if (key == nullptr) {
        return; // the choices are a convenience: a run goes on without them
    }
    WriteText(key, L"Programmer", choices.Programmer);
    WriteText(key, L"Port", choices.Port);
    WriteText(key, L"Part", choices.Part);
    WriteText(key, L"Baud", choices.Baud);
    RegCloseKey(key);
}

bool LoadMessagesShown() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    const bool shown = ReadFlag(key, L"MessagesShown");
    RegCloseKey(key);
    return shown;
}

void SaveMessagesShown(bool shown) {
    if (HKEY key = OpenToWrite()) {
        WriteFlag(key, L"MessagesShown", shown);
        RegCloseKey(key);
    }
}

} // namespace vardel::win32
