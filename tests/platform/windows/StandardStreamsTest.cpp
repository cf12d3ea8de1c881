// The console that vardel-eep.exe shares with its shell gets its own code page back.
#include "platform/CommandLine.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>

namespace vardel {
namespace {

TEST(StandardStreams, ShowUtf8AndGiveTheConsoleItsCodePageBack) {
    // The suite runs once without a console (this case then has nothing to check), and once
    // more on a terminal (windows.console-code-page), where it must have one.
    if (SetConsoleOutputCP(850) == 0) {
        if (std::getenv("VARDEL_REQUIRE_CONSOLE") != nullptr) { // NOLINT(concurrency-mt-unsafe)
            FAIL() << "no console, error " << GetLastError();
        }
        GTEST_SKIP() << "no console here";
    }
    {
        const TStandardStreams streams;
        EXPECT_EQ(GetConsoleOutputCP(), UINT{CP_UTF8});
    }
    EXPECT_EQ(GetConsoleOutputCP(), 850U);
}

} // namespace
} // namespace vardel
