/*
 * Encodes bytes as Intel HEX text. IntelHexText cuts the input into records of up to 32 bytes,
 * starting at address 0, has IntelHexRecord format each with its checksum, and closes with the
 * end-of-file record; an empty input yields that record alone.
 */
#include "HexWriter.h"

#include "ConfigFile.h"
#include "platform/IntConversion.h"

#include <algorithm>
#include <array>

namespace vardel {
namespace {

constexpr std::size_t kRecordBytes = 32;
constexpr std::size_t kSegment = 0x10000;
constexpr std::uint8_t kData = 0x00;
constexpr std::uint8_t kExtendedLinearAddress = 0x04;

} // namespace

std::string IntelHexRecord(std::uint8_t type, std::uint16_t address,
                           std::span<const std::uint8_t> data) {
    // The count takes one byte, so data may hold at most 255 bytes; 256 would be written as 00.
    const std::array<std::uint8_t, 4> header{static_cast<std::uint8_t>(data.size()),
                                             static_cast<std::uint8_t>(address >> 8U),
                                             static_cast<std::uint8_t>(address & 0xFFU), type};
    std::string record = ":";
    unsigned sum = 0;
    const auto append = [&](std::uint8_t byte) {
        record += IntToHex(byte, 2);
        sum += byte;
    };
    std::for_each(header.begin(), header.end(), append);
    std::for_each(data.begin(), data.end(), append);
    // All bytes after the colon, checksum included, add up to a multiple of 256.
    record += IntToHex(static_cast<std::int32_t>((256 - (sum & 0xFFU)) & 0xFFU), 2);
    return record;
}

std::string IntelHexText(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); at += kRecordBytes) {
        // A record address has 16 bits, so each further 64 KiB is introduced by its upper half: at
        // 0x20000 the base bytes are 00 02. Since 65536 is a multiple of 32, no record straddles
        // the boundary.
        if (at % kSegment == 0 && at > 0) {
            const auto upper = static_cast<std::uint16_t>(at / kSegment);
            const std::array<std::uint8_t, 2> base{static_cast<std::uint8_t>(upper >> 8U),
                                                   static_cast<std::uint8_t>(upper & 0xFFU)};
            text += IntelHexRecord(kExtendedLinearAddress, 0, base) + "\r\n";
        }
        // The last record may be shorter: 40 bytes give records of 32 and 8.
        text += IntelHexRecord(kData, static_cast<std::uint16_t>(at % kSegment),
                               bytes.subspan(at, std::min(kRecordBytes, bytes.size() - at))) +
                "\r\n";
    }
    return text + std::string(kEndOfFileRecord) + "\r\n";
}

} // namespace vardel
