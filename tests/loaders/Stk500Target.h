#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace vardel::test {

// A hand-written ATmega328P behind an STK500v1 boot loader, listening on a loopback TCP port, so
// that a real programmer can write EEPROM data to it as it would to a board on a serial line.
// It serves one connection after another and keeps what was programmed. It is the boot loader or
// programmer it is told to be (ATmegaBOOT unless told otherwise), and it can be faulty in ways a
// real boot loader cannot be made to be.
class Stk500Target {
public:
    static constexpr std::size_t kEepromSize = 1024;

    // What the programmer's "get parameter" learns (hardware version, firmware major.minor), and
    // how the programmer counts EEPROM addresses with it: boot loaders take words, as for flash;
    // an ISP programmer takes bytes.
    struct TIdentity {
        std::uint8_t Hardware;
        std::uint8_t FirmwareMajor;
        std::uint8_t FirmwareMinor;
        bool EepromInWords;
    };
    static constexpr TIdentity kAtmegaBoot{2, 1, 16, true};
    static constexpr TIdentity kArduinoIsp{2, 1, 18, false};

    enum class TFault {
        None,
        IgnoresEepromWrites,          // acknowledges every page and keeps none
        StopsAnsweringAfterSignature, // goes silent once it has told its signature
        // From the second read of the EEPROM after a write on (the first is the programmer's
        // verify), one address reads as another byte than it holds, or addresses 0 to 7 as
        // another valid configuration.
        ReadsBackAnotherByteAtZero,
        ReadsBackAnotherByteAtHundred,
        ReadsBackAnotherConfiguration,
        SignatureAllOnes,  // no chip: the lines read high
        SignatureAllZeros, // a line held low
    };

    // Listens on 127.0.0.1 at a free port.
    explicit Stk500Target(TFault fault = TFault::None, TIdentity identity = kAtmegaBoot);
    Stk500Target(const Stk500Target&) = delete;
    Stk500Target& operator=(const Stk500Target&) = delete;
    Stk500Target(Stk500Target&&) = delete;
    Stk500Target& operator=(Stk500Target&&) = delete;
    ~Stk500Target();

    [[nodiscard]] int Port() const { return port_; }

    // Takes no more connections and waits until the programmer has disconnected, then reports.
    void Finish();
    [[nodiscard]] const std::array<std::uint8_t, kEepromSize>& Eeprom() const { return eeprom_; }
    [[nodiscard]] const std::vector<std::string>& Problems() const { return problems_; }
    // The page commands (writes and reads of a memory) it was given.
    [[nodiscard]] std::size_t PageCommands() const { return pageCommands_; }

private:
    void Serve();
    void Session(int fd);

    [[nodiscard]] std::array<std::uint8_t, 3> Signature() const;
    [[nodiscard]] std::uint8_t ReadBack(std::size_t address) const;

    TFault fault_;
    TIdentity identity_;
    int listener_ = -1;
    bool written_ = false;    // a page was programmed
    int readsSinceWrite_ = 0; // reads of address 0 on since the last page programmed
    int sessions_ = 0;
    std::size_t pageCommands_ = 0;
    int port_ = 0;
    std::array<std::uint8_t, kEepromSize> eeprom_{};
    std::vector<std::string> problems_;
    std::thread server_;
};

} // namespace vardel::test
