#include "BoardRows.h"

#include "config/HexReader.h"
#include "platform/Exceptions.h"

#include <optional>
#include <set>

namespace vardel {
namespace {

struct TLine {
    std::size_t Number = 0;
    std::vector<std::string> Fields;
};

// A line's fields: separated by commas, a field in double quotes may hold commas and doubled
// quotes. Throws EBoardRowsError for a quote left open.
std::vector<std::string> Fields(std::string_view line, const std::string& where) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    if (quoted) {
        throw EBoardRowsError(where + ": a quote is not closed");
    }
    return fields;
}

// The table's lines that hold something, with their numbers.
std::vector<TLine> Lines(std::string_view table) {
    std::vector<TLine> lines;
    std::size_t number = 0;
    while (!table.empty()) {
        const auto end = table.find('\n');
        std::string_view line = table.substr(0, end);
        table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
        ++number;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.find_first_not_of(" \t") == std::string_view::npos) {
            continue;
        }
        lines.push_back({number, Fields(line, "line " + std::to_string(number))});
    }
    return lines;
}

// A fault of the header's column `index`, in words.
std::string HeaderFault(const TLine& header, std::size_t index, const std::string& what) {
    return "the header (line " + std::to_string(header.Number) + "), column " +
           std::to_string(index + 1) + ": \"" + header.Fields[index] + "\" " + what;
}

// The options the header names, "--" put before each; throws for a name that is no setting's.
std::vector<std::string> Columns(const TLine& header) {
    std::vector<std::string> options;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < header.Fields.size(); ++i) {
        const std::string& name = header.Fields[i];
        if (!TSettingTexts::IndexOf("--" + name) || name.starts_with("-")) {
            throw EBoardRowsError(
                HeaderFault(header, i,
                            "is no setting of vardel-eep make (the names are make's options "
                            "without \"--\": x-revolutions, y-acceleration, ...)"));
        }
        if (!seen.insert(name).second) {
            throw EBoardRowsError(HeaderFault(header, i, "is named twice"));
        }
        options.push_back("--" + name);
    }
    return options;
}

// What the command makes of the settings, or why it refuses them.
std::optional<std::string> Refusal(const TSettingTexts& texts) {
    try {
        (void)MakeConfigText(texts, nullptr);
        return std::nullopt;
    } catch (const Exception& refused) {
        return refused.Message();
    }
}

// The column whose text is at fault in a refused row: the first that is refused alone, else the
// first without which the row is taken; none when only columns together are.
std::optional<std::size_t> FaultyColumn(const TSettingTexts& settings,
                                        const std::vector<std::string>& options,
                                        const std::vector<std::string>& fields) {
    for (std::size_t c = 0; c < options.size(); ++c) {
        TSettingTexts alone = settings;
        alone[options[c]] = fields[c];
        if (Refusal(alone)) {
            return c;
        }
    }
    for (std::size_t c = 0; c < options.size(); ++c) {
        TSettingTexts without = settings;
        for (std::size_t other = 0; other < options.size(); ++other) {
            if (other != c) {
                without[options[other]] = fields[other];
            }
        }
        if (!Refusal(without)) {
            return c;
        }
    }
    return std::nullopt;
}

} // namespace

std::vector<TBoardRow> ReadBoardRows(std::string_view table, const TSettingTexts& settings,
                                     const TRowClampNotice& clamped) {
    const std::vector<TLine> lines = Lines(table);
    if (lines.empty()) {
        throw EBoardRowsError("the table of boards is empty: it needs a header of make's option "
                              "names and a row per board");
    }
    const std::vector<std::string> options = Columns(lines.front());
    std::vector<TBoardRow> rows;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const TLine& line = lines[i];
        const std::string where =
            "row " + std::to_string(i) + " (line " + std::to_string(line.Number) + ")";
        if (line.Fields.size() != options.size()) {
            throw EBoardRowsError(where + " has " + std::to_string(line.Fields.size()) +
                                  " fields, the header " + std::to_string(options.size()));
        }
        TSettingTexts texts = settings;
        for (std::size_t c = 0; c < options.size(); ++c) {
            texts[options[c]] = line.Fields[c];
        }
        if (const auto refusal = Refusal(texts)) {
            const auto column = FaultyColumn(settings, options, line.Fields);
            throw EBoardRowsError(where + (column ? ", column " + options[*column].substr(2) : "") +
                                  ": " + *refusal);
        }
        const TClampNotice notice = [&](const TClampedEntry& entry) {
            if (clamped) {
                clamped(i, entry);
            }
        };
        rows.push_back({i, ReadConfigImage(MakeConfigText(texts, notice))});
    }
    if (rows.empty()) {
        throw EBoardRowsError("the table of boards has no row after its header");
    }
    return rows;
}

} // namespace vardel
