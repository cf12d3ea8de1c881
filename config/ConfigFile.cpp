#include "ConfigFile.h"

#include "platform/IntConversion.h"

namespace vardel {

std::array<std::string, 2> FormatConfigFile(const TConfigImage& image) {
    // Byte count, load address 0000 and record type 00 (data).
    constexpr std::array<std::uint8_t, 4> header{std::tuple_size_v<TConfigImage>, 0x00, 0x00, 0x00};
    std::string dataRecord = ":";
    unsigned sum = 0;
    const auto append = [&](std::uint8_t byte) {
        dataRecord += IntToHex(byte, 2);
        sum += byte;
    };
    for (const auto byte : header) {
        append(byte);
    }
    for (const auto byte : image) {
        append(byte);
    }
    // All bytes after the colon, checksum included, add up to a multiple of 256.
    dataRecord += IntToHex(static_cast<std::int32_t>((256 - (sum & 0xFFU)) & 0xFFU), 2);
    return {dataRecord, std::string(kEndOfFileRecord)};
}

} // namespace vardel
