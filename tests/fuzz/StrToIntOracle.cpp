#include "StrToIntOracle.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vardel::fuzz {

std::optional<std::int32_t> OracleStrToInt(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    for (const std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (text.starts_with(prefix)) {
            base = 16;
            text.remove_prefix(prefix.size());
            break;
        }
    }
    const auto isDigit = [base](unsigned char c) {
        return base == 16 ? std::isxdigit(c) != 0 : std::isdigit(c) != 0;
    };
    if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit)) {
        return std::nullopt; // from_chars would also take a sign or stop early: check it first
    }
    if (base == 16) {
        text.remove_prefix(std::min(text.find_first_not_of('0'), text.size()));
        if (text.size() > 8) {
            return std::nullopt;
        }
        std::uint32_t bits = 0;
        std::from_chars(text.data(), text.data() + text.size(), bits, 16);
        return static_cast<std::int32_t>(negative ? ~bits + 1U : bits);
    }
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    if (magnitude > static_cast<std::uint64_t>(limit)) {
        return std::nullopt;
    }
    const auto value = static_cast<std::int64_t>(magnitude);
    return static_cast<std::int32_t>(negative ? -value : value);
}

} // namespace vardel::fuzz
