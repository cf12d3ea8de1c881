// Reads a shortcut (.lnk) as the shell does and prints its target and working folder as JSON:
//   shortcut-info PATH.lnk
#include "platform/windows/WideText.h"

#include <windows.h>

#include <array>
#include <iostream>

namespace {

// STGM_READ, which MinGW's header spells with a lower-case literal suffix.
constexpr DWORD kReadOnly = 0;

} // namespace
#include <nlohmann/json.hpp>
#include <objbase.h>
#include <shlobj.h>

// Exit codes: 2 when the argument count is wrong or COM does not start, 1 when the shortcut cannot
// be read, 0 once the JSON is printed. The count is tested first, so a wrong call returns with no
// COM initialisation to undo.
int wmain(int argc, wchar_t** argv) {
    if (argc != 2 || FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        std::cerr << "usage: shortcut-info PATH.lnk\n";
        return 2;
    }
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    std::array<wchar_t, MAX_PATH> target{};
    std::array<wchar_t, MAX_PATH> workingFolder{};
    // The chain stops at the first failure, so link and file are used only once they have been
    // obtained. GetPath answers S_FALSE for a shortcut without a path; that counts as success here
    // and prints an empty target.
    const bool read =
        SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                   __uuidof(IShellLinkW), reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(__uuidof(IPersistFile), reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(argv[1], kReadOnly)) &&
        SUCCEEDED(link->GetPath(target.data(), static_cast<int>(target.size()), nullptr, 0)) &&
        SUCCEEDED(link->GetWorkingDirectory(workingFolder.data(),
                                            static_cast<int>(workingFolder.size())));
    // Runs after a failure too: a pointer still null was never obtained. Both references must go
    // before CoUninitialize.
    if (file != nullptr) {
        file->Release();
    }
    if (link != nullptr) {
        link->Release();
    }
    CoUninitialize();
    if (!read) {
        std::cerr << "shortcut-info: cannot read the shortcut\n";
        return 1;
    }
    std::cout << nlohmann::json{{"target", vardel::Utf8FromWide(target.data())},
                                {"workingFolder", vardel::Utf8FromWide(workingFolder.data())}}
                     .dump()
              << '\n';
    return 0;
}
