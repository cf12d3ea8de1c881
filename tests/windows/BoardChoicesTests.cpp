// The Board dialog's choices, kept in the registry and read back.
#include "BoardChoices.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

namespace vardel::win32 {
namespace {

// The choices come back as they were kept, a port with a name of any length among them; keys
// that were never written give empty choices.
TEST(BoardChoices, AreReadBackAsKept) {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Vardel\\Board");
    const TBoardChoices none = LoadBoardChoices();
    EXPECT_EQ(none.Programmer, "");
    EXPECT_EQ(none.Port, "");
    EXPECT_FALSE(LoadMessagesShown());

    const TBoardChoices kept{"arduino", "\\\\.\\COM12 \u00fcber USB", "m328p", "57600"};
    SaveBoardChoices(kept);
    const TBoardChoices read = LoadBoardChoices();
    EXPECT_EQ(read.Programmer, kept.Programmer);
    EXPECT_EQ(read.Port, kept.Port);
    EXPECT_EQ(read.Part, kept.Part);
    EXPECT_EQ(read.Baud, kept.Baud);
    // The toggle of avrdude's messages is kept beside them, and leaves them as they are.
    SaveMessagesShown(true);
    EXPECT_TRUE(LoadMessagesShown());
    SaveMessagesShown(false);
    EXPECT_FALSE(LoadMessagesShown());
    EXPECT_EQ(LoadBoardChoices().Part, kept.Part);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Vardel\\Board");
}

} // namespace
} // namespace vardel::win32
