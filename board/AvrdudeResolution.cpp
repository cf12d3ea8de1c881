/*
 * Asks avrdude which entries a programmer name and a part name stand for, and reads the answer
 * into a resolved connection. The arguments are built first; what they print then comes back as
 * one text, which is scanned once each for programmers, parts and the parts' memories. Each scan
 * gives a map from entry name to fields, and exactly one programmer and one part must come out of
 * it. An absent field reads as empty, and the last checks refuse a result without ids or EEPROM
 * size.
 */
#include "AvrdudeResolution.h"

#include "BoardError.h"

#include <charconv>
#include <map>
#include <set>
#include <system_error>

namespace vardel {
namespace {

// The fields of one kind of entry (".prog" or ".pt"), by entry name: "NAME\tFIELD\tVALUE" lines,
// and for parts' memories "NAME\tMEMORY\tFIELD\tVALUE" (".ptmm").
struct TShownEntries {
    // Keyed by entry name, so the outer size counts distinct entries; a field shown twice for one
    // entry keeps its last value.
    std::map<std::string, std::map<std::string, std::string>> Fields;
};

// The result is a view into `value`, whose characters must outlive it. A lone quote comes back as
// it is; without a closing quote, everything after the opening one is taken.
std::string_view Unquoted(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"') {
        // A list of ids ("avrisp2", "avrispmkII") names the entry by its first.
        const auto close = value.find('"', 1);
        return value.substr(1, close == std::string_view::npos ? value.size() - 1 : close - 1);
    }
    return value;
}

// The entries of `kind` in the shown lines; for memories, "MEMORY FIELD" is the field's name.
TShownEntries EntriesOf(std::string_view shown, std::string_view kind, bool memories = false) {
    TShownEntries entries;
    while (!shown.empty()) {
        const auto end = shown.find('\n');
        std::string_view line = shown.substr(0, end);
        // For a last line without a newline, npos + 1 would wrap to 0: nothing would be removed
        // and the loop would not end.
        shown.remove_prefix(end == std::string_view::npos ? shown.size() : end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const auto tab = line.find('\t');
        // The whole word before the tab is compared, so ".pt" does not pick up the ".ptmm" lines.
        if (tab == std::string_view::npos || line.substr(0, tab) != kind) {
            continue;
        }
        line.remove_prefix(tab + 1);
        const auto nameEnd = line.find('\t');
        const auto fieldEnd =
            nameEnd == std::string_view::npos ? nameEnd : line.find('\t', nameEnd + 1);
        if (fieldEnd == std::string_view::npos) {
            continue;
        }
        auto valueStart = fieldEnd + 1;
        std::string field(line.substr(nameEnd + 1, fieldEnd - nameEnd - 1));
        // A memory line of .ptmm, m328p, eeprom, size and 1024, parted by tabs, is filed under
        // "m328p" with the field "eeprom size" and the value "1024".
        if (memories) {
            const auto memoryFieldEnd = line.find('\t', valueStart);
            if (memoryFieldEnd == std::string_view::npos) {
                continue;
            }
            field += " " + std::string(line.substr(valueStart, memoryFieldEnd - valueStart));
            valueStart = memoryFieldEnd + 1;
        }
        entries.Fields[std::string(line.substr(0, nameEnd))][field] =
            std::string(line.substr(valueStart));
    }
    return entries;
}

// The one entry the name resolved to; throws when there is none or more than one.
const std::map<std::string, std::string>& OneEntry(const TShownEntries& entries, const char* what,
                                                   const std::string& name, const char* list) {
    if (entries.Fields.empty()) {
        throw EBoardError(std::string("avrdude knows no ") + what + " \"" + name + "\" (avrdude " +
                          list + " '?' lists them)");
    }
    if (entries.Fields.size() > 1) {
        std::string names;
        for (const auto& [entry, fields] : entries.Fields) {
            const auto id = fields.find("id");
            names += (names.empty() ? "" : ", ") +
                     std::string(id == fields.end() ? entry : Unquoted(id->second));
        }
        throw EBoardSettingError(std::string("the ") + what + " \"" + name +
                                 "\" fits more than one of avrdude's: " + names);
    }
    // This refers into `entries`, so the caller must keep that object alive for as long as it
    // reads the fields.
    return entries.Fields.begin()->second;
}

std::string FieldOf(const std::map<std::string, std::string>& fields, const std::string& field) {
    const auto found = fields.find(field);
    return found == fields.end() ? std::string() : std::string(Unquoted(found->second));
}

// The bytes of a signature as avrdude shows it: "0x1e 0x95 0x0f".
std::vector<std::uint8_t> SignatureBytes(std::string_view shown) {
    std::vector<std::uint8_t> bytes;
    // from_chars takes no "0x" in base 16, so the prefix is stepped over, and the next search
    // starts where the digits ended.
    for (auto at = shown.find("0x"); at != std::string_view::npos; at = shown.find("0x", at)) {
        at += 2;
        std::uint8_t byte = 0;
        const auto [end, error] =
            std::from_chars(shown.data() + at, shown.data() + shown.size(), byte, 16);
        // No digit after the prefix, or a value above FF, discards the bytes already read too: a
        // signature is whole or empty.
        if (error != std::errc()) {
            return {};
        }
        bytes.push_back(byte);
        at = static_cast<std::size_t>(end - shown.data());
    }
    return bytes;
}

// Runs before "/St" is appended, so the only slash in a finished argument is the added one.
void CheckName(const char* what, const std::string& name) {
    if (name.find_first_of("*?/") != std::string::npos) {
        throw EBoardSettingError(std::string("the ") + what + " \"" + name +
                                 R"(" holds "*", "?" or "/": name one of avrdude's by its id)");
    }
}

} // namespace

std::vector<std::string> AvrdudeResolveArguments(const TBoardConnection& connection) {
    CheckConnection(connection);
    CheckName("programmer", connection.Programmer);
    CheckName("part", connection.Part);
    return {"-c", connection.Programmer + "/St", "-p", connection.Part + "/St"};
}

TResolvedConnection ResolvedConnection(const TBoardConnection& connection, std::string_view shown) {
    const TShownEntries programmers = EntriesOf(shown, ".prog");
    const auto& programmer = OneEntry(programmers, "programmer", connection.Programmer, "-c");
    const TShownEntries parts = EntriesOf(shown, ".pt");
    const auto& part = OneEntry(parts, "part", connection.Part, "-p");

    TResolvedConnection resolved;
    resolved.Programmer.Id = FieldOf(programmer, "id");
    resolved.Programmer.Type = FieldOf(programmer, "type");
    resolved.Programmer.BootLoader =
        FieldOf(programmer, "prog_modes").find("PM_SPM") != std::string::npos;
    resolved.Programmer.ConnectionType = FieldOf(programmer, "connection_type");
    resolved.Part.Id = FieldOf(part, "id");
    resolved.Part.Description = FieldOf(part, "desc");
    resolved.Part.Signature = SignatureBytes(FieldOf(part, "signature"));
    const TShownEntries memories = EntriesOf(shown, ".ptmm", true);
    // OneEntry has made sure that there is one part, so begin() is it; its memories are filed
    // under the same entry name.
    if (const auto found = memories.Fields.find(parts.Fields.begin()->first);
        found != memories.Fields.end()) {
        const std::string size = FieldOf(found->second, "eeprom size");
        // Text that is no number leaves the size at 0, as does a part without EEPROM lines, and
        // the check below then throws.
        std::from_chars(size.data(), size.data() + size.size(), resolved.Part.EepromSize);
    }
    if (resolved.Programmer.Id.empty() || resolved.Part.Id.empty()) {
        throw EBoardSettingError("avrdude named no id for the programmer \"" +
                                 connection.Programmer + "\" or the part \"" + connection.Part +
                                 "\"");
    }
    if (resolved.Part.EepromSize == 0) {
        throw EBoardSettingError("the part " + resolved.Part.Id + " (" + resolved.Part.Description +
                                 ") has no EEPROM, as avrdude knows it");
    }
    // Everything but the two names stays as the caller gave it.
    resolved.Connection = connection;
    resolved.Connection.Programmer = resolved.Programmer.Id;
    resolved.Connection.Part = resolved.Part.Id;
    return resolved;
}

} // namespace vardel
