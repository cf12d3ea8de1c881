#pragma once

#include <cstdint>
#include <vector>

namespace vardel::test {

// The firmware the simulated board holds below its boot loader (the rest of the application
// section is erased). Its first 8 bytes are a valid configuration image that is not the tests'
// EEPROM content, so that flash shown for EEPROM looks like a configuration; then a pattern.
// Every board test knows the same bytes: the Python and JavaScript checks and the Windows script
// say them in their own words.
inline std::vector<std::uint8_t> SimulatedFirmware() {
    constexpr std::size_t kSize = 4096;
    std::vector<std::uint8_t> firmware{0x01, 0x32, 0x00, 0x01, 0x90, 0x9B, 0x9B, 0x86};
    for (std::size_t i = firmware.size(); i < kSize; ++i) {
        firmware.push_back(static_cast<std::uint8_t>(i * 13 + 11));
    }
    return firmware;
}

} // namespace vardel::test
