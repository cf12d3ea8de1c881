/*
 * Gives the program its arguments as UTF-8, tells whether a standard stream is a console, and
 * holds the streams in binary mode and the console in UTF-8 while a TStandardStreams lives.
 */
#include "platform/CommandLine.h"

#include "WideText.h"

#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

namespace vardel {

std::vector<std::string> CommandLineArguments(int /*argc*/, char** /*argv*/) {
    // argv holds the arguments in the ANSI code page, which loses what it cannot spell: take the
    // UTF-16 command line instead.
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    // Starts at 1 to skip the program's name; a failed split gives an empty list.
    for (int i = 1; wide != nullptr && i < count; ++i) {
        arguments.push_back(Utf8FromWide(wide[i])); // NOLINT(cppcoreguidelines-pro-bounds-*)
    }
    LocalFree(static_cast<void*>(wide));
    return arguments;
}

bool StandardErrorIsTerminal() {
    DWORD mode = 0;
    // GetConsoleMode fails for a file or a pipe, so a redirected stream gives false.
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

bool StandardInputIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

TStandardStreams::TStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const UINT previous = GetConsoleOutputCP();
    // Without a console the code page is 0. The old one is kept only after a successful change, so
    // the destructor restores nothing it need not.
    if (previous != 0 && previous != CP_UTF8 && SetConsoleOutputCP(CP_UTF8) != 0) {
        previousConsoleCodePage_ = previous;
    }
}

TStandardStreams::~TStandardStreams() {
    (void)std::fflush(stdout);
    (void)std::fflush(stderr);
    if (previousConsoleCodePage_ != 0) {
        SetConsoleOutputCP(previousConsoleCodePage_);
    }
}

} // namespace vardel
