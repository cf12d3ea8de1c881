// Stands in for avrdude.exe in the Windows board tests, named to the tool with --avrdude. Each run
// runs the avrdude.exe that VARDEL_STAND_IN_AVRDUDE names, with the same arguments and the same
// standard handles, and ends with its exit code. Set, VARDEL_STAND_IN_LOG names a file that gets
// each run's arguments, one line a run. VARDEL_STAND_IN_FAULTS names one run that ends by a real
// access violation, "WHEN:RUN": WHEN is "before" (in place of avrdude) or "after" (once avrdude
// has ended); RUN is "resolve" (the run that asks avrdude how it names the programmer and the
// part, -c NAME/St) or "session" (the one with its terminal, -t).
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

// The command line after the program's own name.
std::wstring Arguments() {
    const wchar_t* line = GetCommandLineW();
    if (*line == L'"') {
        for (++line; *line != L'\0' && *line != L'"'; ++line) {
        }
        if (*line == L'"') {
            ++line;
        }
    } else {
        for (; *line != L'\0' && *line != L' ' && *line != L'\t'; ++line) {
        }
    }
    for (; *line == L' ' || *line == L'\t'; ++line) {
    }
    return line;
}

std::wstring Environment(const wchar_t* name) {
    constexpr DWORD kLongest = 32767; // an environment variable's longest value
    std::wstring value(kLongest + 1, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), kLongest + 1);
    value.resize(length <= kLongest ? length : 0);
    return value;
}

std::string Utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    return bytes;
}

void Log(const std::wstring& arguments) {
    const std::wstring log = Environment(L"VARDEL_STAND_IN_LOG");
    if (log.empty()) {
        return;
    }
    HANDLE file = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    const std::string line = Utf8(arguments) + "\n";
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

// Which run this is: "resolve", "session" or none of them.
std::wstring RunOf(const std::wstring& arguments) {
    if (arguments.find(L"/St") != std::wstring::npos) {
        return L"resolve";
    }
    if ((L" " + arguments + L" ").find(L" -t ") != std::wstring::npos) {
        return L"session";
    }
    return L"";
}

[[noreturn]] void Fault() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1; // NOLINT(clang-analyzer-core.NullDereference): the fault is the point
    std::abort();
}

// Runs avrdude as this program was run and returns its exit code.
DWORD RunAvrdude(const std::wstring& arguments) {
    std::wstring commandLine = L"\"" + Environment(L"VARDEL_STAND_IN_AVRDUDE") + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process) == 0) {
        return 127;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return code;
}

} // namespace

int wmain() {
    const std::wstring arguments = Arguments();
    Log(arguments);
    const std::wstring faults = Environment(L"VARDEL_STAND_IN_FAULTS");
    const std::wstring run = RunOf(arguments);
    const bool faultsHere = !run.empty() && faults.ends_with(L":" + run);
    if (faultsHere && faults.starts_with(L"before:")) {
        Fault();
    }
    const DWORD code = RunAvrdude(arguments);
    if (faultsHere && faults.starts_with(L"after:")) {
        Fault();
    }
    return static_cast<int>(code);
}
