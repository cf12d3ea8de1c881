#include "ListChoice.h"

namespace vardel::cli {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text with its blanks trimmed and collapsed, in lower case.
std::string Normalized(std::string_view text) {
    std::string result;
    bool pendingBlank = false;
    for (const char c : text) {
        if (IsBlank(c)) {
            pendingBlank = !result.empty();
            continue;
        }
        if (pendingBlank) {
            result += ' ';
            pendingBlank = false;
        }
        result += LowerAscii(c);
    }
    return result;
}

} // namespace

std::optional<std::int32_t> ChooseListEntry(const TValueTable& table, std::string_view text) {
    const std::string wanted = Normalized(text);
    if (wanted.empty()) {
        return std::nullopt;
    }
    for (std::size_t index = 0; index < table.Entries.size(); ++index) {
        if (Normalized(table.Entries[index].Text).starts_with(wanted)) {
            return static_cast<std::int32_t>(index);
        }
    }
    return std::nullopt;
}

std::string ListChoices(const TValueTable& table) {
    std::string choices;
    for (const auto& entry : table.Entries) {
        choices += (choices.empty() ? "\"" : ", \"") + std::string(entry.Text) + "\"";
    }
    return choices;
}

} // namespace vardel::cli
