/*
 * Parses Intel HEX text into a sparse map of bytes by address and extracts the configuration image
 * from it. ReadIntelHex passes the lines up to the end-of-file record to ParseRecord, which
 * decodes the digits through DecodeRecord and validates the frame; ReadIntelHex then applies the
 * record to the current base address or the map. ReadConfigImage works on the finished map and
 * takes the line numbers for its messages from it. The first fault throws, so no partial result is
 * returned.
 */
#include "HexReader.h"

#include "platform/IntConversion.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace vardel {
namespace {

constexpr std::uint8_t kData = 0x00;
constexpr std::uint8_t kEndOfFile = 0x01;
constexpr std::uint8_t kSegmentBase = 0x02;
constexpr std::uint8_t kSegmentStart = 0x03;
constexpr std::uint8_t kLinearBase = 0x04;
constexpr std::uint8_t kLinearStart = 0x05;

std::string Hex2(unsigned value) {
    return IntToHex(static_cast<std::int32_t>(value), 2);
}

// A character as a message shows it: printable ASCII as itself, anything else as a byte value.
std::string Shown(char c) {
    // Plain char may be signed, so a byte such as E9 could compare as negative without the cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
        return std::string("\"") + c + "\"";
    }
    return "byte " + Hex2(byte);
}

// The bytes that the hex digits after the colon stand for.
std::vector<std::uint8_t> DecodeRecord(std::string_view line, int lineNumber) {
    // An empty line is a fault here; ReadIntelHex skips empty lines itself once the end-of-file
    // record has been seen.
    if (line.empty() || line.front() != ':') {
        throw EHexFormatError(lineNumber, line.empty() ? "the line is empty"
                                                       : "the line does not start with \":\"");
    }
    const std::string_view digits = line.substr(1);
    // Every digit is checked before any is decoded, which makes the dereferences below valid, and
    // before the length test, so a stray character is reported rather than an odd count.
    for (const char c : digits) {
        if (!HexDigitValue(c)) {
            throw EHexFormatError(lineNumber, Shown(c) + " is not a hex digit");
        }
    }
    if (digits.size() % 2 != 0) {
        throw EHexFormatError(lineNumber, "the record has an odd number of hex digits");
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(digits.size() / 2);
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        // The first digit is the high half: "3A" gives 3 * 16 + 10 = 58.
        bytes.push_back(static_cast<std::uint8_t>(*HexDigitValue(digits[i]) * 16 +
                                                  *HexDigitValue(digits[i + 1])));
    }
    return bytes;
}

struct TRecord {
    std::uint16_t Offset = 0;
    std::uint8_t Type = 0;
    std::vector<std::uint8_t> Data;
};

// Checks the frame of one record: byte count, checksum, type and the length its type needs.
TRecord ParseRecord(std::string_view line, int lineNumber) {
    const auto bytes = DecodeRecord(line, lineNumber);
    // Byte count, two address bytes, type and checksum.
    constexpr std::size_t frame = 5;
    // Guards the fixed positions used below: bytes[0] to bytes[3] and a separate checksum byte
    // exist from here on.
    if (bytes.size() < frame) {
        throw EHexFormatError(lineNumber, "the record is too short");
    }
    const std::size_t count = bytes[0];
    if (count != bytes.size() - frame) {
        throw EHexFormatError(lineNumber, "the byte count is " + Hex2(bytes[0]) +
                                              ", but the record holds " +
                                              std::to_string(bytes.size() - frame) + " data bytes");
    }
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        sum += bytes[i];
    }
    // The two's complement of the sum's low byte. For :00000001FF the sum is 1 and 256 - 1 = FF;
    // the outer mask turns 256 into 0 when the sum is already a multiple of 256.
    const unsigned expected = (256 - (sum & 0xFFU)) & 0xFFU;
    if (bytes.back() != expected) {
        throw EHexFormatError(lineNumber, "the checksum is " + Hex2(bytes.back()) + ", should be " +
                                              Hex2(expected));
    }
    TRecord record{static_cast<std::uint16_t>(bytes[1] << 8U | bytes[2]), bytes[3],
                   std::vector<std::uint8_t>(bytes.begin() + 4, bytes.end() - 1)};

    // Stays empty for data records, whose length is free, even zero. The other known types have a
    // fixed length, on which ReadIntelHex relies when it indexes Data[0] and Data[1].
    std::optional<std::size_t> needed;
    switch (record.Type) {
    case kData:
        break;
    case kEndOfFile:
        needed = 0;
        break;
    case kSegmentBase:
    case kLinearBase:
        needed = 2;
        break;
    case kSegmentStart:
    case kLinearStart:
        needed = 4;
        break;
    default:
        throw EHexFormatError(lineNumber, "the record type " + Hex2(record.Type) + " is unknown");
    }
    if (needed && record.Data.size() != *needed) {
        throw EHexFormatError(lineNumber, "a record of type " + Hex2(record.Type) + " holds " +
                                              std::to_string(*needed) + " data bytes, not " +
                                              std::to_string(record.Data.size()));
    }
    return record;
}

std::string AddressText(std::uint32_t address) {
    return IntToHex(static_cast<std::int32_t>(address), 4);
}

} // namespace

std::string HexTextTooLargeMessage(std::string_view name) {
    return std::string(name) + ": the file is larger than 1 MiB, which no configuration file or " +
           "EEPROM read-back is; it was not read";
}

THexMemory ReadIntelHex(std::string_view text) {
    THexMemory memory;
    std::uint32_t base = 0;
    int lineNumber = 0;
    bool ended = false;
    // Each pass removes one line from the front of the text, so a last line without a line feed is
    // still read and a final line feed adds no extra empty line.
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (ended) {
            // Empty lines may follow, as loaders accept them; nothing else may.
            if (line.empty()) {
                continue;
            }
            throw EHexFormatError(lineNumber, "the end-of-file record is not the last line");
        }
        const TRecord record = ParseRecord(line, lineNumber);
        switch (record.Type) {
        case kData:
            // With offset FFF8 and 16 data bytes, the ninth byte lands at base + 0000.
            for (std::size_t i = 0; i < record.Data.size(); ++i) {
                // The offset wraps within its 64 KiB segment, as loaders count it.
                const auto offset = static_cast<std::uint16_t>(record.Offset + i);
                const std::uint32_t address = base + offset;
                // try_emplace leaves an existing entry alone, so an equal repeated byte keeps the
                // line that first gave it.
                const auto [it, inserted] =
                    memory.Bytes.try_emplace(address, THexByte{record.Data[i], lineNumber});
                if (!inserted && it->second.Value != record.Data[i]) {
                    throw EHexFormatError(lineNumber, "address " + AddressText(address) +
                                                          " is given " + Hex2(record.Data[i]) +
                                                          " here but " + Hex2(it->second.Value) +
                                                          " on line " +
                                                          std::to_string(it->second.Line));
                }
            }
            break;
        case kEndOfFile:
            ended = true;
            memory.EndLine = lineNumber;
            break;
        case kSegmentBase:
            // The new base replaces the old one of either kind and holds until the next base
            // record: data 10 00 gives 0x1000 * 16 = 0x10000.
            base = (std::uint32_t{record.Data[0]} << 8U | record.Data[1]) << 4U;
            break;
        case kLinearBase:
            // Data 00 01 gives 0x10000; the unsigned 32-bit operand leaves room for FFFF shifted
            // by 16.
            base = (std::uint32_t{record.Data[0]} << 8U | record.Data[1]) << 16U;
            break;
        default: // start addresses mean nothing for an EEPROM image
            break;
        }
    }
    if (!ended) {
        // An empty text never enters the loop, so the line is raised from 0 to 1.
        throw EHexFormatError(std::max(lineNumber, 1), "the end-of-file record is missing");
    }
    return memory;
}

TConfigImage ReadConfigImage(std::string_view text) {
    const THexMemory memory = ReadIntelHex(text);
    TConfigImage image{};
    for (std::uint32_t address = 0; address < image.size(); ++address) {
        const auto it = memory.Bytes.find(address);
        if (it == memory.Bytes.end()) {
            // A gap belongs to no record: it is reported where the file ends.
            throw EHexFormatError(memory.EndLine, "address " + AddressText(address) +
                                                      " holds no data; a configuration image needs "
                                                      "addresses 0000 to 0007");
        }
        image[address] = it->second.Value;
    }
    if (image[0] != kImageMarker) {
        // Only refines the message: an image of all FF has already failed the marker test.
        const bool erased =
            std::all_of(image.begin(), image.end(), [](std::uint8_t byte) { return byte == 0xFF; });
        // at(0) cannot throw, since the loop above found a byte at every address from 0 to 7.
        throw EHexFormatError(memory.Bytes.at(0).Line,
                              "not a configuration image: byte 0 is " + Hex2(image[0]) +
                                  ", should be " + Hex2(kImageMarker) +
                                  (erased ? "; all 8 bytes are FF, as an erased EEPROM reads: it "
                                            "holds no configuration"
                                          : ""));
    }
    return image;
}

} // namespace vardel
