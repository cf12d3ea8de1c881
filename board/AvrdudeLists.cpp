#include "AvrdudeLists.h"

#include <algorithm>

namespace vardel {
namespace {

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Calls `take` with each line of the text.
template <typename Take> void EachLine(std::string_view text, Take take) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        take(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

// The quoted values of a configuration line: "id = \"avrisp2\", \"avrispmkII\";".
void AddQuotedValues(std::string_view line, std::vector<std::string>& values) {
    for (auto open = line.find('"'); open != std::string_view::npos;) {
        const auto close = line.find('"', open + 1);
        if (close == std::string_view::npos) {
            return;
        }
        values.emplace_back(line.substr(open + 1, close - open - 1));
        open = line.find('"', close + 1);
    }
}

} // namespace

std::vector<TAvrdudeEntry> AvrdudeEntries(std::string_view listing) {
    std::vector<TAvrdudeEntry> entries;
    EachLine(listing, [&entries](std::string_view line) {
        // Entries are indented; the heading ("Valid parts are:") is not.
        if (!line.starts_with("  ")) {
            return;
        }
        const auto equals = line.find(" = ");
        if (equals == std::string_view::npos) {
            return;
        }
        const std::string_view id = Trimmed(line.substr(0, equals));
        if (!id.empty() && id.find(' ') == std::string_view::npos) {
            entries.push_back({std::string(id), std::string(Trimmed(line.substr(equals + 3)))});
        }
    });
    return entries;
}

std::vector<std::string> SerialProgrammerIds(std::string_view configuration) {
    std::vector<std::string> ids;
    std::vector<std::string> current;
    EachLine(configuration, [&](std::string_view line) {
        const std::string_view words = Trimmed(line);
        if (words.starts_with("programmer")) {
            current.clear();
        } else if (words.starts_with("id ") || words.starts_with("id=")) {
            AddQuotedValues(words, current);
        } else if (words.starts_with("connection_type") &&
                   words.find("serial") != std::string_view::npos) {
            ids.insert(ids.end(), current.begin(), current.end());
        }
    });
    return ids;
}

std::vector<TAvrdudeEntry> SerialFirst(const std::vector<TAvrdudeEntry>& programmers,
                                       const std::vector<std::string>& serialIds) {
    std::vector<TAvrdudeEntry> ordered = programmers;
    std::stable_partition(ordered.begin(), ordered.end(), [&serialIds](const TAvrdudeEntry& e) {
        return std::find(serialIds.begin(), serialIds.end(), e.Id) != serialIds.end();
    });
    return ordered;
}

} // namespace vardel
