#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vardel {

// One Intel HEX record, without its line end: ":", the byte count, the 16-bit address, the record
// type, the data and the checksum, in upper-case hex digits.
std::string IntelHexRecord(std::uint8_t type, std::uint16_t address,
                           std::span<const std::uint8_t> data);

// The bytes from address 0 on as an Intel HEX text, as avrdude writes a memory it read: data
// records of 32 bytes (an extended linear address record before each further 64 KiB), then the
// end-of-file record; every line ends with CR LF.
std::string IntelHexText(std::span<const std::uint8_t> bytes);

} // namespace vardel
