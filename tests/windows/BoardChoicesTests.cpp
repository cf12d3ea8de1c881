// The Board dialog's choices: the baud rate a text means, and the choices kept in the registry
// and read back.
#include "BoardChoices.h"
#include "board/BoardError.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

namespace vardel::win32 {
namespace {

struct TBaudCase {
    std::string Text;
    std::optional<std::int32_t> Meant; // none: refused, unless the text is empty
};

class BaudRateText : public testing::TestWithParam<TBaudCase> {};

TEST_P(BaudRateText, MeansAPositiveWholeNumberOrNone) {
    const auto& [text, meant] = GetParam();
    if (meant || text.empty()) {
        EXPECT_EQ(BaudRate(text), meant);
    } else {
        try {
            (void)BaudRate(text);
            ADD_FAILURE() << text << " was taken";
        } catch (const EBoardSettingError& error) {
            EXPECT_EQ(error.Message(), "the baud rate \"" + text + "\" is not a positive number");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BaudRateText,
    testing::Values(TBaudCase{"", std::nullopt}, TBaudCase{"57600", 57600},
                    TBaudCase{"115200", 115200}, TBaudCase{"1", 1}, TBaudCase{"0", std::nullopt},
                    TBaudCase{"-9600", std::nullopt}, TBaudCase{"+9600", std::nullopt},
                    TBaudCase{" 9600", std::nullopt}, TBaudCase{"9600 ", std::nullopt},
                    TBaudCase{"fast", std::nullopt}, TBaudCase{"$E100", std::nullopt},
                    TBaudCase{"2147483648", std::nullopt}));

// The choices come back as they were kept, a port with a name of any length among them; keys
// that were never written give empty choices.
TEST(BoardChoices, AreReadBackAsKept) {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Vardel\\Board");
    const TBoardChoices none = LoadBoardChoices();
    EXPECT_EQ(none.Programmer, "");
    EXPECT_EQ(none.Port, "");
    EXPECT_FALSE(none.BootLoaderWritesEeprom);

    const TBoardChoices kept{"arduino", "\\\\.\\COM12 \u00fcber USB", "m328p", "57600", true};
    SaveBoardChoices(kept);
    const TBoardChoices read = LoadBoardChoices();
    EXPECT_EQ(read.Programmer, kept.Programmer);
    EXPECT_EQ(read.Port, kept.Port);
    EXPECT_EQ(read.Part, kept.Part);
    EXPECT_EQ(read.Baud, kept.Baud);
    EXPECT_TRUE(read.BootLoaderWritesEeprom);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Vardel\\Board");
}

} // namespace
} // namespace vardel::win32
