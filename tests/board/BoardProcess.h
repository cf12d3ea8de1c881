#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vardel::test {

// The simulated board (simulated-board, a real boot loader in simavr) running in a process of
// its own, its EEPROM filled with `eeprom` first and its firmware below the boot loader; its port
// is a pseudo-terminal.
class BoardProcess {
public:
    static constexpr std::size_t kEepromSize = 1024;
    using Eeprom = std::array<std::uint8_t, kEepromSize>;

    enum class TBootLoader {
        AtmegaBoot, // 1.16, Debian's image; writes and reads EEPROM; 57600 baud
        Optiboot,   // 4.4, built from Debian's source; takes EEPROM pages for flash; 115200 baud
    };

    BoardProcess(const std::filesystem::path& workDirectory, const Eeprom& eeprom,
                 TBootLoader bootLoader = TBootLoader::AtmegaBoot);
    BoardProcess(const BoardProcess&) = delete;
    BoardProcess& operator=(const BoardProcess&) = delete;
    BoardProcess(BoardProcess&&) = delete;
    BoardProcess& operator=(BoardProcess&&) = delete;
    ~BoardProcess();

    [[nodiscard]] const std::string& Port() const { return port_; }
    [[nodiscard]] std::string Baud() const;

    // Ends the board and returns what its EEPROM holds. A flash below the boot loader that is not
    // the firmware byte for byte is a test failure of its own, which names where it changed. A
    // board never stopped is stopped and checked so at its end.
    Eeprom Stop();

private:
    void End(); // the process, and the check of the flash

    TBootLoader bootLoader_;
    std::filesystem::path dump_;
    std::filesystem::path flashDump_;
    pid_t pid_ = -1;
    std::string port_;
};

// A pattern that no write of the tool leaves by chance: the EEPROM as a firmware left it.
BoardProcess::Eeprom PatternEeprom();

} // namespace vardel::test
