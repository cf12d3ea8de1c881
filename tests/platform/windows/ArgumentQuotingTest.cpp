// Arguments handed to a program on Windows arrive as they were given: quoted and escaped so that
// the system's own reading of a command line gives them back.
#include "platform/windows/ArgumentQuoting.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>
#include <string>
#include <vector>

namespace vardel {
namespace {

std::vector<std::wstring> ReadBack(const std::wstring& commandLine) {
    int count = 0;
    wchar_t** words = CommandLineToArgvW(commandLine.c_str(), &count);
    std::vector<std::wstring> arguments(words, words + count); // NOLINT(*-pointer-arithmetic)
    LocalFree(static_cast<void*>(words));
    return arguments;
}

TEST(CommandLineOf, GivesEveryArgumentBackAsItWas) {
    const std::vector<std::wstring> arguments{
        L"C:\\Program Files\\Vardel\\avrdude.exe",
        L"-U",
        L"eeprom:w:0x01,0x01:m",
        L"",
        L"two words",
        L"a \"quoted\" word",
        L"trailing\\",
        L"C:\\dir with blanks\\",
        L"back\\\\\"slashes",
        L"\\\\server\\share",
        L"\t tab",
        L"COM5",
    };
    EXPECT_EQ(ReadBack(CommandLineOf(arguments)), arguments);
}

TEST(CommandLineOf, LeavesPlainWordsAsTheyAre) {
    EXPECT_EQ(CommandLineOf({L"avrdude.exe", L"-c", L"arduino", L"-PCOM5"}),
              L"avrdude.exe -c arduino -PCOM5");
}

} // namespace
} // namespace vardel
