#pragma once

#include "config/ConfigImage.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vardel {

// A whole EEPROM, from address 0.
using TEepromBytes = std::vector<std::uint8_t>;

// The configuration image at EEPROM addresses 0 to 7 of what the board holds, read as strictly as
// a configuration file. Throws EBoardError when it holds none, naming why (an erased EEPROM reads
// all FF).
TConfigImage BoardImage(const TEepromBytes& eeprom);

// The whole EEPROM in an Intel HEX text avrdude read back: `size` bytes from address 0, none
// missing. Throws EBoardError naming what is wrong.
TEepromBytes EepromFromHex(std::string_view text, std::size_t size);

// The EEPROM addresses from `first` on whose bytes differ between the two (of one size).
std::vector<std::uint32_t> DifferingAddresses(const TEepromBytes& one, const TEepromBytes& other,
                                              std::uint32_t first);

// Addresses as runs in words: "address 9", "addresses 8 to 9 and 12 to 15", "... and 3 more".
std::string AddressesText(const std::vector<std::uint32_t>& addresses);

// Throws EBoardError unless the EEPROM after the write holds `written` from address 0 on and every
// other address as before it, naming the bytes or the addresses that differ. `restoreAdvice` says
// how to put changed addresses back.
void CheckWrittenEeprom(const TEepromBytes& before, const TEepromBytes& after,
                        std::span<const std::uint8_t> written, const std::string& restoreAdvice);

} // namespace vardel
