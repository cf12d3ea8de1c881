#pragma once

#include "ConfigImage.h"
#include "platform/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace vardel {

// A fault in an Intel HEX text: what is wrong, and the line (counted from 1) it was found on.
class EHexFormatError : public Exception {
public:
    EHexFormatError(int line, const std::string& what)
        : Exception(what)
        , line_(line) {}
    [[nodiscard]] int Line() const { return line_; }
    // The fault as "FILE:LINE: what", with the file named as given.
    [[nodiscard]] std::string Describe(std::string_view file) const {
        return std::string(file) + ":" + std::to_string(line_) + ": " + Message();
    }

private:
    int line_;
};

// One loaded byte and the line of the record that gave it.
struct THexByte {
    std::uint8_t Value = 0;
    int Line = 0;
};

// What an Intel HEX text loads: its bytes by address, and the line of its end-of-file record.
struct THexMemory {
    std::map<std::uint32_t, THexByte> Bytes;
    int EndLine = 0;
};

// The most an Intel HEX text may hold to be read: a configuration file is 42 bytes, an EEPROM
// read back a few kilobytes. A larger file is refused unread, by every tool.
inline constexpr std::size_t kMaxHexTextSize = std::size_t{1024} * 1024;

// The refusal of a file larger than kMaxHexTextSize, naming it.
std::string HexTextTooLargeMessage(std::string_view name);

// Reads an Intel HEX text strictly: every line is ":" and an even number of hex digits (either
// case) with a fitting byte count and a correct checksum, lines end in LF or CR LF, and the
// end-of-file record comes last (only empty lines may follow it). Data (00), end-of-file (01),
// extended segment (02) and extended linear (04) address records are understood; start-address
// records (03, 05) are accepted and ignored. Data given twice must agree. Throws EHexFormatError at
// the first fault.
THexMemory ReadIntelHex(std::string_view text);

// The configuration image at addresses 0 to 7 of an Intel HEX text; further data, such as the rest
// of an EEPROM read back from a board, is allowed. Throws EHexFormatError for a malformed text,
// a missing byte, or a byte 0 that is not the image marker.
TConfigImage ReadConfigImage(std::string_view text);

} // namespace vardel
