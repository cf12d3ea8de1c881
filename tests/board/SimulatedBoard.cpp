// A simulated board for the programmer's tests: an ATmega328P at 16 MHz in simavr, running a real
// boot loader image, its UART0 on a pseudo-terminal (simavr's uart_pty). The simulation keeps to
// real time, as the boot loader's timeouts and the programmer's expect.
//
// Usage: simulated-board BOOTLOADER.hex [--eeprom IN.bin] [--dump OUT.bin]
// Prints "board: PTY" with the pseudo-terminal's path once the board runs (simavr's own lines
// come before it); on SIGTERM or SIGINT it writes the whole EEPROM to OUT.bin and ends.
#include <simavr/avr_eeprom.h>
#include <simavr/sim_avr.h>
#include <simavr/sim_hex.h>
extern "C" { // the parts' header declares C functions without saying so
#include <simavr/parts/uart_pty.h>
}

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint32_t kFrequency = 16'000'000;
constexpr std::uint32_t kBootLoaderStart = 0x7800; // BOOTSZ for a 2 KiB boot section
constexpr std::size_t kEepromSize = 1024;

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void RequestStop(int /*signal*/) {
    stopRequested = 1;
}

std::vector<std::uint8_t> ReadBinary(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void LoadBootLoader(avr_t& avr, const std::string& path) {
    std::uint32_t size = 0;
    std::uint32_t start = 0;
    std::uint8_t* image = read_ihex_file(path.c_str(), &size, &start);
    if (image == nullptr || start + size > avr.flashend + 1) {
        throw std::runtime_error("cannot load the boot loader " + path);
    }
    std::memcpy(avr.flash + start, image, size);
    std::free(image); // NOLINT(cppcoreguidelines-no-malloc): simavr allocates it so
    // No application: the first instruction jumps back to the boot loader, as an erased flash
    // runs through to it on a real chip.
    const std::array<std::uint8_t, 4> jumpToBootLoader{0x0C, 0x94, kBootLoaderStart / 2 & 0xFF,
                                                       kBootLoaderStart / 2 >> 8};
    std::memcpy(avr.flash, jumpToBootLoader.data(), jumpToBootLoader.size());
    avr.reset_pc = kBootLoaderStart; // BOOTRST programmed
    avr.pc = kBootLoaderStart;
    avr.codeend = avr.flashend;
}

void SetEeprom(avr_t& avr, std::vector<std::uint8_t> bytes) {
    bytes.resize(kEepromSize, 0xFF);
    avr_eeprom_desc_t desc{bytes.data(), 0, static_cast<std::uint32_t>(bytes.size())};
    avr_ioctl(&avr, AVR_IOCTL_EEPROM_SET, &desc);
}

void DumpEeprom(avr_t& avr, const std::string& path) {
    avr_eeprom_desc_t desc{nullptr, 0, kEepromSize};
    avr_ioctl(&avr, AVR_IOCTL_EEPROM_GET, &desc);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(desc.ee), desc.size); // NOLINT
}

} // namespace

int main(int argc, char* argv[]) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string bootLoader;
    std::string eepromIn;
    std::string dump;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--eeprom" && i + 1 < arguments.size()) {
            eepromIn = arguments[++i];
        } else if (arguments[i] == "--dump" && i + 1 < arguments.size()) {
            dump = arguments[++i];
        } else {
            bootLoader = arguments[i];
        }
    }
    if (bootLoader.empty()) {
        std::cerr << "usage: simulated-board BOOTLOADER.hex [--eeprom IN.bin] [--dump OUT.bin]\n";
        return 2;
    }
    try {
        avr_t* avr = avr_make_mcu_by_name("atmega328p");
        if (avr == nullptr || avr_init(avr) != 0) {
            throw std::runtime_error("simavr has no ATmega328P");
        }
        avr->frequency = kFrequency;
        avr->log = LOG_NONE;
        LoadBootLoader(*avr, bootLoader);
        if (!eepromIn.empty()) {
            SetEeprom(*avr, ReadBinary(eepromIn));
        }
        uart_pty_t pty{};
        uart_pty_init(avr, &pty);
        uart_pty_connect(&pty, '0');
        (void)std::signal(SIGTERM, RequestStop);
        (void)std::signal(SIGINT, RequestStop);
        std::cout << "board: " << pty.pty.slavename << std::endl;

        // Simulated time may run ahead of real time by a millisecond at most.
        const auto started = std::chrono::steady_clock::now();
        int state = cpu_Running;
        while (stopRequested == 0 && state != cpu_Done && state != cpu_Crashed) {
            for (int i = 0; i < 1000 && state != cpu_Done && state != cpu_Crashed; ++i) {
                state = avr_run(avr);
            }
            const auto simulated =
                std::chrono::nanoseconds(avr->cycle * 1'000'000'000ULL / kFrequency);
            const auto ahead = simulated - (std::chrono::steady_clock::now() - started);
            if (ahead > std::chrono::milliseconds(1)) {
                std::this_thread::sleep_for(ahead);
            }
        }
        if (!dump.empty()) {
            DumpEeprom(*avr, dump);
        }
        // Ended at once, the pseudo-terminal's thread with it: simavr's own stop can wait for
        // that thread forever, and it fails its select() once the other end has gone.
        std::cout.flush();
        std::_Exit(state == cpu_Crashed ? 1 : 0);
    } catch (const std::exception& error) {
        std::cerr << "simulated-board: " << error.what() << '\n';
        return 1;
    }
}
