#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vardel::test {

// The simulated board (simulated-board, a real boot loader in simavr) running in a process of
// its own, its EEPROM filled with `eeprom` first; its port is a pseudo-terminal.
class BoardProcess {
public:
    static constexpr std::size_t kEepromSize = 1024;
    using Eeprom = std::array<std::uint8_t, kEepromSize>;

    BoardProcess(const std::filesystem::path& workDirectory, const Eeprom& eeprom);
    BoardProcess(const BoardProcess&) = delete;
    BoardProcess& operator=(const BoardProcess&) = delete;
    BoardProcess(BoardProcess&&) = delete;
    BoardProcess& operator=(BoardProcess&&) = delete;
    ~BoardProcess();

    [[nodiscard]] const std::string& Port() const { return port_; }

    // Ends the board and returns what its EEPROM holds.
    Eeprom Stop();

private:
    std::filesystem::path dump_;
    pid_t pid_ = -1;
    std::string port_;
};

// A pattern that no write of the tool leaves by chance: the EEPROM as a firmware left it.
BoardProcess::Eeprom PatternEeprom();

} // namespace vardel::test
