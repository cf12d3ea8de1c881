#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace vardel::test {

// A hand-written ATmega328P behind an STK500v1 boot loader, listening on a loopback TCP port, so
// that a real programmer can write EEPROM data to it as it would to a board on a serial line.
// It serves one connection and keeps what was programmed. It can also be faulty in ways a real
// boot loader cannot be made to be.
class Stk500Target {
public:
    static constexpr std::size_t kEepromSize = 1024;

    enum class TFault {
        None,
        IgnoresEepromWrites,          // acknowledges every page and keeps none
        StopsAnsweringAfterSignature, // goes silent once it has told its signature
    };

    explicit Stk500Target(TFault fault = TFault::None); // listens on 127.0.0.1 at a free port
    Stk500Target(const Stk500Target&) = delete;
    Stk500Target& operator=(const Stk500Target&) = delete;
    Stk500Target(Stk500Target&&) = delete;
    Stk500Target& operator=(Stk500Target&&) = delete;
    ~Stk500Target();

    [[nodiscard]] int Port() const { return port_; }

    // Waits until the programmer has disconnected (or gave up), then reports.
    void Finish();
    [[nodiscard]] const std::array<std::uint8_t, kEepromSize>& Eeprom() const { return eeprom_; }
    [[nodiscard]] const std::vector<std::string>& Problems() const { return problems_; }

private:
    void Serve();
    void Session(int fd);

    TFault fault_;
    int listener_ = -1;
    int port_ = 0;
    std::array<std::uint8_t, kEepromSize> eeprom_{};
    std::vector<std::string> problems_;
    std::thread server_;
};

} // namespace vardel::test
