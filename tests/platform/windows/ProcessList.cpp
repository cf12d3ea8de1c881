// Prints the id of every running process whose program file has the name given, one a line, as
// a snapshot of all processes shows them (Wine's tasklist lists nothing).
#include <windows.h>

#include <cwchar>
#include <tlhelp32.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        (void)std::fwprintf(stderr, L"usage: process-list NAME.exe\n");
        return 2;
    }
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 1;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more != 0;
         more = Process32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szExeFile, argv[1]) == 0) {
            std::wprintf(L"%lu\n", entry.th32ProcessID);
        }
    }
    CloseHandle(snapshot);
    return 0;
}
