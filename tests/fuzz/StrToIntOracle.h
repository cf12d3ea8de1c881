#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vardel::fuzz {

// An independent reading of the entry-text rules, built on std::from_chars, to check StrToInt
// against: nullopt where the text is not an integer.
std::optional<std::int32_t> OracleStrToInt(std::string_view text);

} // namespace vardel::fuzz
