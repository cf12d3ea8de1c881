#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vardel {

// Converts an entry text to a 32-bit signed integer. Accepted: leading spaces (U+0020 only), one
// optional sign, then decimal digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X".
// Nothing may follow the digits. Hexadecimal values have at most 8 significant digits and are taken
// as unsigned 32-bit values reinterpreted as signed. Throws EConvertError otherwise.
std::int32_t StrToInt(std::string_view text);

// The value of a hexadecimal digit of either case; none for any other character.
std::optional<std::uint8_t> HexDigitValue(char c);

// Upper-case hexadecimal of the value's 32-bit pattern, zero-padded to at least `digits` digits and
// never cut.
std::string IntToHex(std::int32_t value, int digits);

} // namespace vardel
