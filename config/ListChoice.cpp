#include "ListChoice.h"

namespace vardel {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Normalized(std::string_view text) {
    std::string lowered = TypedText(text);
    for (char& c : lowered) {
        c = LowerAscii(c);
    }
    return lowered;
}

} // namespace

std::string TypedText(std::string_view entry) {
    std::string result;
    bool pendingBlank = false;
    for (const char c : entry) {
        if (IsBlank(c)) {
            pendingBlank = !result.empty();
            continue;
        }
        if (pendingBlank) {
            result += ' ';
            pendingBlank = false;
        }
        result += c;
    }
    return result;
}

std::vector<std::int32_t> ListEntriesMeant(const TValueTable& table, std::string_view text) {
    const std::string wanted = Normalized(text);
    std::vector<std::int32_t> meant;
    if (wanted.empty()) {
        return meant;
    }
    for (std::size_t index = 0; index < table.Entries.size(); ++index) {
        const std::string entry = Normalized(table.Entries[index].Text);
        if (entry == wanted) {
            return {static_cast<std::int32_t>(index)};
        }
        if (entry.starts_with(wanted)) {
            meant.push_back(static_cast<std::int32_t>(index));
        }
    }
    return meant;
}

std::vector<std::int32_t> AllEntries(const TValueTable& table) {
    std::vector<std::int32_t> all(table.Entries.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<std::int32_t>(i);
    }
    return all;
}

std::string ListChoices(const TValueTable& table, const std::vector<std::int32_t>& indexes,
                        std::string_view conjunction) {
    std::string choices;
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        if (i > 0) {
            choices += i + 1 == indexes.size() ? " " + std::string(conjunction) + " " : ", ";
        }
        const auto& entry = table.Entries[static_cast<std::size_t>(indexes[i])];
        choices += "\"" + TypedText(entry.Text) + "\"";
    }
    return choices;
}

} // namespace vardel
