/*
 * Picks three things out of the text avrdude prints: where its prompts end, the bytes of an EEPROM
 * dump, and an Intel HEX text. Each function reads its text from the start and keeps nothing
 * between calls. A faulty dump throws, while absent prompts or HEX records give an empty result.
 */
#include "AvrdudeTerminal.h"

#include "BoardError.h"
#include "config/ConfigFile.h"

#include <optional>
#include <string>

namespace vardel {
namespace {

constexpr std::size_t kDumpLineBytes = 16;

// Gives -1 for any other character, so callers test the sign before they use the value.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The address at the start of a dump line (four or five hex digits and two blanks), or none for a
// line that is not one.
std::optional<std::size_t> DumpLineAddress(std::string_view line) {
    std::size_t address = 0;
    std::size_t digits = 0;
    // "0010  ff" gives address 16 after four digits. A longer run of digits is turned down below
    // by its count.
    for (; digits < line.size() && HexDigit(line[digits]) >= 0; ++digits) {
        address = address * 16 + static_cast<std::size_t>(HexDigit(line[digits]));
    }
    if (digits < 4 || digits > 5 || line.substr(digits, 2) != "  ") {
        return std::nullopt;
    }
    return address;
}

[[noreturn]] void Malformed(const std::string& what) {
    throw EBoardError("avrdude's dump of the board's EEPROM " + what);
}

} // namespace

std::vector<std::size_t> PromptEnds(std::string_view output) {
    std::vector<std::size_t> ends;
    // `at` stands only at line starts, so a prompt's words in mid-line do not count. The last line
    // needs no newline: "avrdude> " alone gives the end 9.
    for (std::size_t at = 0; at < output.size();) {
        if (output.substr(at).starts_with(kTerminalPrompt)) {
            ends.push_back(at + kTerminalPrompt.size());
        }
        const auto newline = output.find('\n', at);
        at = newline == std::string_view::npos ? output.size() : newline + 1;
    }
    return ends;
}

std::vector<std::uint8_t> DumpedBytes(std::string_view text, std::size_t size) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(size);
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const auto address = DumpLineAddress(line);
        if (!address) {
            continue; // the echoed command, a blank line
        }
        // The address must equal the count of bytes so far, which catches lines lost, repeated or
        // out of order: after 16 bytes, only 0010 may follow.
        if (*address != bytes.size()) {
            Malformed("skips from address " + std::to_string(bytes.size()) + " to " +
                      std::to_string(*address));
        }
        // The column after the bar shows the bytes as characters, which could pass for hex digits,
        // so it is cut off first.
        const auto bar = line.find('|');
        std::string_view hex = line.substr(0, bar).substr(line.find("  ") + 2);
        std::size_t onLine = 0;
        while (!hex.empty()) {
            if (hex.front() == ' ') {
                hex.remove_prefix(1);
                continue;
            }
            // A byte is exactly two digits, then a blank or the end: "9b" gives 9 * 16 + 11 = 155,
            // "9bf" throws.
            if (hex.size() < 2 || HexDigit(hex[0]) < 0 || HexDigit(hex[1]) < 0 ||
                (hex.size() > 2 && hex[2] != ' ')) {
                Malformed("has a line that is not hex bytes: " + std::string(line));
            }
            bytes.push_back(static_cast<std::uint8_t>(HexDigit(hex[0]) * 16 + HexDigit(hex[1])));
            hex.remove_prefix(2);
            ++onLine;
        }
        if (onLine == 0 || onLine > kDumpLineBytes) {
            Malformed("has a line of " + std::to_string(onLine) + " bytes: " + std::string(line));
        }
    }
    // The address check cannot see a dump that stops early or runs on past the end; the total
    // does.
    if (bytes.size() != size) {
        Malformed("holds " + std::to_string(bytes.size()) + " bytes, not the " +
                  std::to_string(size) + " of the part's EEPROM");
    }
    return bytes;
}

std::string_view IntelHexIn(std::string_view text) {
    std::size_t start = text.starts_with(':') ? 0 : text.find("\n:");
    if (start == std::string_view::npos) {
        return {};
    }
    if (text[start] == '\n') {
        ++start;
    }
    // Searched from the first record on; without the end-of-file record the text is cut short, and
    // nothing is returned.
    const auto end = text.find(kEndOfFileRecord, start);
    if (end == std::string_view::npos) {
        return {};
    }
    const auto lineEnd = text.find('\n', end);
    return text.substr(start,
                       (lineEnd == std::string_view::npos ? text.size() : lineEnd + 1) - start);
}

} // namespace vardel
