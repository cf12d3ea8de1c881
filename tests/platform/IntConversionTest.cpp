#include "platform/IntConversion.h"

#include "platform/Exceptions.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vardel {
namespace {

struct AcceptedCase {
    const char* name;
    std::string text;
    std::int32_t value;
};

class StrToIntAccepts : public testing::TestWithParam<AcceptedCase> {};

TEST_P(StrToIntAccepts, Value) {
    EXPECT_EQ(StrToInt(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StrToIntAccepts,
    testing::Values(
        AcceptedCase{"Zero", "0", 0}, AcceptedCase{"Plain", "360", 360},
        AcceptedCase{"LeadingZerosAreDecimal", "0010", 10},
        AcceptedCase{"LeadingSpaces", "   42", 42}, AcceptedCase{"SpaceThenPlus", " +42", 42},
        AcceptedCase{"Minus", "-7", -7}, AcceptedCase{"MinusZero", "-0", 0},
        AcceptedCase{"DecimalMax", "2147483647", 2147483647},
        AcceptedCase{"DecimalMin", "-2147483648", INT32_MIN}, AcceptedCase{"DollarHex", "$1F", 31},
        AcceptedCase{"LowerX", "x1f", 31}, AcceptedCase{"UpperX", "X1F", 31},
        AcceptedCase{"ZeroX", "0x10", 16}, AcceptedCase{"ZeroUpperX", "0XaB", 171},
        AcceptedCase{"HexMixedCase", "$aBcD", 0xABCD},
        AcceptedCase{"EightFIsMinusOne", "$FFFFFFFF", -1},
        AcceptedCase{"HexTopBitWraps", "$80000000", INT32_MIN},
        AcceptedCase{"HexMaxPositive", "$7FFFFFFF", 2147483647},
        AcceptedCase{"NineDigitsEightSignificant", "$000000001", 1},
        AcceptedCase{"ManyLeadingHexZeros", "0x0000000000FF", 255},
        AcceptedCase{"NegatedHex", "-$10", -16}, AcceptedCase{"NegatedMinusOne", "-$FFFFFFFF", 1},
        AcceptedCase{"NegatedMinimumWraps", "-$80000000", INT32_MIN},
        AcceptedCase{"SpacesSignHex", "  -0x1", -1}),
    test::CaseName());

struct RejectedCase {
    const char* name;
    std::string text;
};

class StrToIntRejects : public testing::TestWithParam<RejectedCase> {};

TEST_P(StrToIntRejects, WithUntrimmedTextInMessage) {
    try {
        StrToInt(GetParam().text);
        FAIL() << "accepted '" << GetParam().text << "'";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), "'" + GetParam().text + "' ist kein gültiger Integerwert");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StrToIntRejects,
    testing::Values(RejectedCase{"Empty", ""}, RejectedCase{"SpacesOnly", "   "},
                    RejectedCase{"TrailingSpace", "42 "}, RejectedCase{"LeadingTab", "\t42"},
                    RejectedCase{"PlusAlone", "+"}, RejectedCase{"MinusAlone", "-"},
                    RejectedCase{"TwoSigns", "+-1"}, RejectedCase{"SpaceAfterSign", "- 1"},
                    RejectedCase{"DollarAlone", "$"}, RejectedCase{"XAlone", "x"},
                    RejectedCase{"ZeroXAlone", "0x"}, RejectedCase{"SignedPrefixAlone", "-$"},
                    RejectedCase{"DecimalAboveMax", "2147483648"},
                    RejectedCase{"DecimalBelowMin", "-2147483649"},
                    RejectedCase{"HugeDecimal", "99999999999999999999"},
                    RejectedCase{"NineSignificantHexDigits", "$100000000"},
                    RejectedCase{"HexDigitInDecimal", "12A"}, RejectedCase{"BadHexDigit", "$1G"},
                    RejectedCase{"DoublePrefix", "$0x1"}, RejectedCase{"PrefixAfterDigit", "1x1"},
                    RejectedCase{"DecimalPoint", "1.5"}, RejectedCase{"Letters", "abc"},
                    RejectedCase{"NonBreakingSpace", "\u00a042"}, RejectedCase{"Umlaut", "4ü"},
                    RejectedCase{"EmbeddedNul", std::string("4\0"
                                                            "2",
                                                            3)}),
    test::CaseName());

TEST(StrToIntMessage, UmlautIsOneUtf8Character) {
    try {
        StrToInt("");
        FAIL();
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), "'' ist kein g\xC3\xBCltiger Integerwert");
    }
}

struct HexCase {
    std::int32_t value;
    int digits;
    const char* text;
};

class IntToHexFormats : public testing::TestWithParam<HexCase> {};

TEST_P(IntToHexFormats, Text) {
    EXPECT_EQ(IntToHex(GetParam().value, GetParam().digits), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, IntToHexFormats,
                         testing::Values(HexCase{0, 2, "00"}, HexCase{0x1F, 2, "1F"},
                                         HexCase{20, 4, "0014"}, HexCase{0xABC, 2, "ABC"},
                                         HexCase{255, 0, "FF"}, HexCase{0, 0, "0"},
                                         HexCase{-1, 2, "FFFFFFFF"},
                                         HexCase{0xC80, 8, "00000C80"}));

} // namespace
} // namespace vardel
