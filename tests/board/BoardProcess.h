#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vardel::test {

// The simulated board (simulated-board, a real boot loader in simavr) running in a process of
// its own, its EEPROM filled with `eeprom` first (erased past its end) and its firmware below the
// boot loader; its port is a pseudo-terminal. As a real board does, it resets into its boot loader
// when a program opens the port while none has it open, and leaves the boot loader for its
// firmware, which never answers, when the boot loader's wait is over.
class BoardProcess {
public:
    static constexpr std::size_t kEepromSize = 1024; // an ATmega328P's
    using Eeprom = std::array<std::uint8_t, kEepromSize>;

    enum class TBootLoader {
        AtmegaBoot, // 1.16, Debian's image; writes and reads EEPROM; 57600 baud
        Optiboot,   // 4.4, built from Debian's source; takes EEPROM pages for flash; 115200 baud
        Mega2560,   // the Arduino Mega's STK500v2 boot loader, Debian's image, on an ATmega2560;
                    // avrdude's programmer wiring, 115200 baud
    };

    // The EEPROM's size on the board of a boot loader: an ATmega328P's, or an ATmega2560's.
    static std::size_t EepromSize(TBootLoader bootLoader);

    BoardProcess(const std::filesystem::path& workDirectory, std::span<const std::uint8_t> eeprom,
                 TBootLoader bootLoader = TBootLoader::AtmegaBoot);
    BoardProcess(const BoardProcess&) = delete;
    BoardProcess& operator=(const BoardProcess&) = delete;
    BoardProcess(BoardProcess&&) = delete;
    BoardProcess& operator=(BoardProcess&&) = delete;
    ~BoardProcess();

    // Throws once the board has ended: its pseudo-terminal's name may be another board's by then.
    [[nodiscard]] const std::string& Port() const;
    [[nodiscard]] std::string Baud() const;
    [[nodiscard]] std::string Programmer() const; // avrdude's name for the boot loader's protocol
    [[nodiscard]] std::string Part() const;       // avrdude's name for the chip

    // Waits until the board runs its firmware, its boot loader's wait over, after a program has
    // opened its port anew `opens` times since the board started. Throws when it does not soon.
    void WaitForFirmware(int opens);

    // Ends the board and returns what its whole EEPROM holds, EepromSize() bytes. A flash below
    // the boot loader that is not the firmware byte for byte is a test failure of its own, which
    // names where it changed. A board never stopped is stopped and checked so at its end.
    std::vector<std::uint8_t> StopWhole();
    // The same for a board with an ATmega328P's EEPROM.
    Eeprom Stop();

private:
    void End(); // the process, and the check of the flash
    // Reads what the board says until `enough` finds it in said_; false when it stops saying
    // anything for a while first.
    bool Hear(const std::function<bool()>& enough);

    TBootLoader bootLoader_;
    std::filesystem::path dump_;
    std::filesystem::path flashDump_;
    pid_t pid_ = -1;
    int output_ = -1; // what the board says, on its standard output
    std::string said_;
    std::string port_;
};

// A pattern that no write of the tool leaves by chance: the EEPROM as a firmware left it.
BoardProcess::Eeprom PatternEeprom();
// The same pattern over `size` bytes.
std::vector<std::uint8_t> PatternEeprom(std::size_t size);

} // namespace vardel::test
