/*
 * Checks Intel HEX text written from a block of bytes, once against literal records and once by
 * reading it back with ReadIntelHex.
 */
#include "config/HexWriter.h"

#include "config/HexReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vardel {
namespace {

std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        // Neighbouring bytes differ by 7, and the second term shifts each block of 256 by one, so
        // index 0 gives 0 and index 256 gives 1.
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    }
    return bytes;
}

TEST(HexWriter, WritesRecordsOfThirtyTwoBytesAndTheEnd) {
    // One byte more than a full record, which forces a second record at address 0020.
    const std::vector<std::uint8_t> bytes(33, 0xFF);
    EXPECT_EQ(IntelHexText(bytes),
              ":20000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00\r\n"
              ":01002000FFE0\r\n"
              ":00000001FF\r\n");
}

// Every size reads back as it was, across the first 64 KiB too.
TEST(HexWriter, ReadsBackAsWritten) {
    for (const std::size_t size : {0U, 1U, 32U, 1024U, 4096U, 70000U}) {
        const std::vector<std::uint8_t> bytes = Pattern(size);
        const THexMemory memory = ReadIntelHex(IntelHexText(bytes));
        // Without base records, bytes past FFFF would wrap onto 0000 and the map could not reach
        // 70000 entries.
        ASSERT_EQ(memory.Bytes.size(), size);
        for (std::size_t i = 0; i < size; ++i) {
            ASSERT_EQ(memory.Bytes.at(static_cast<std::uint32_t>(i)).Value, bytes[i])
                << "size " << size << ", address " << i;
        }
    }
}

} // namespace
} // namespace vardel
