// A simulated board for the programmer's tests: an ATmega328P at 16 MHz in simavr, running a real
// boot loader image, its UART0 on a pseudo-terminal (simavr's uart_pty). The simulation keeps to
// real time, as the boot loader's timeouts and the programmer's expect.
//
// The application section holds a firmware (Firmware.h) that never runs: simavr lets SPM work from
// any address and a SLEEP with interrupts off would end the simulation, so a jump below the boot
// loader resets the board instead. A pseudo-terminal carries no DTR, so every reset is taken for
// the external reset that avrdude's DTR pulse gives a real board (EXTRF set in MCUSR): the boot
// loader always waits for the programmer. The boot section starts at the boot loader's lowest
// address (BOOTRST programmed).
//
// Usage: simulated-board BOOTLOADER.hex [--eeprom IN.bin] [--dump OUT.bin] [--flash-dump OUT.bin]
// Prints "board: PTY" with the pseudo-terminal's path once the board runs (simavr's own lines
// come before it); on SIGTERM or SIGINT it writes the whole EEPROM to the --dump file and the
// whole flash below the boot loader to the --flash-dump file, and ends.
#include "Firmware.h"

#include <simavr/avr_eeprom.h>
#include <simavr/sim_avr.h>
#include <simavr/sim_hex.h>
extern "C" { // the parts' header declares C functions without saying so
#include <simavr/parts/uart_pty.h>
}

#include <algorithm>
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
constexpr std::size_t kEepromSize = 1024;

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void RequestStop(int /*signal*/) {
    stopRequested = 1;
}

// simavr's own reset of the core, which the board's reset wraps (simavr's callbacks carry no
// context of their own).
void (*coreReset)(avr_t*) = nullptr;

extern "C" void ResetIntoBootLoader(avr_t* avr) {
    if (coreReset != nullptr) {
        coreReset(avr);
    }
    avr->pc = avr->reset_pc;
    avr_regbit_set(avr, avr->reset_flags.extrf);
}

std::vector<std::uint8_t> ReadBinary(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBinary(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size)); // NOLINT
}

// Loads every block of the image (Optiboot's version word is a block of its own at the end of
// flash) and returns the boot loader's start, its lowest address.
std::uint32_t LoadBootLoader(avr_t& avr, const std::string& path) {
    ihex_chunk_p chunks = nullptr;
    const int count = read_ihex_chunks(path.c_str(), &chunks);
    std::uint32_t start = avr.flashend + 1;
    bool fits = count > 0;
    for (int i = 0; i < count && fits; ++i) {
        const ihex_chunk_t& chunk = chunks[i]; // NOLINT(cppcoreguidelines-pro-bounds-*)
        fits = chunk.baseaddr + chunk.size <= avr.flashend + 1;
        if (fits) {
            std::memcpy(avr.flash + chunk.baseaddr, chunk.data, chunk.size);
            start = std::min(start, chunk.baseaddr);
        }
    }
    free_ihex_chunks(chunks);
    if (!fits) {
        throw std::runtime_error("cannot load the boot loader " + path +
                                 " (a block runs past the end of flash)");
    }
    return start;
}

void LoadFirmware(avr_t& avr, std::uint32_t bootLoaderStart) {
    const std::vector<std::uint8_t> firmware = vardel::test::SimulatedFirmware();
    std::memset(avr.flash, 0xFF, bootLoaderStart);
    std::memcpy(avr.flash, firmware.data(),
                std::min<std::size_t>(firmware.size(), bootLoaderStart));
}

void SetEeprom(avr_t& avr, std::vector<std::uint8_t> bytes) {
    bytes.resize(kEepromSize, 0xFF);
    avr_eeprom_desc_t desc{bytes.data(), 0, static_cast<std::uint32_t>(bytes.size())};
    avr_ioctl(&avr, AVR_IOCTL_EEPROM_SET, &desc);
}

void DumpEeprom(avr_t& avr, const std::string& path) {
    avr_eeprom_desc_t desc{nullptr, 0, kEepromSize};
    avr_ioctl(&avr, AVR_IOCTL_EEPROM_GET, &desc);
    WriteBinary(path, desc.ee, desc.size);
}

} // namespace

int main(int argc, char* argv[]) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string bootLoader;
    std::string eepromIn;
    std::string dump;
    std::string flashDump;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--eeprom" && i + 1 < arguments.size()) {
            eepromIn = arguments[++i];
        } else if (arguments[i] == "--dump" && i + 1 < arguments.size()) {
            dump = arguments[++i];
        } else if (arguments[i] == "--flash-dump" && i + 1 < arguments.size()) {
            flashDump = arguments[++i];
        } else {
            bootLoader = arguments[i];
        }
    }
    if (bootLoader.empty()) {
        std::cerr << "usage: simulated-board BOOTLOADER.hex [--eeprom IN.bin] [--dump OUT.bin] "
                     "[--flash-dump OUT.bin]\n";
        return 2;
    }
    try {
        avr_t* avr = avr_make_mcu_by_name("atmega328p");
        if (avr == nullptr || avr_init(avr) != 0) {
            throw std::runtime_error("simavr has no ATmega328P");
        }
        avr->frequency = kFrequency;
        avr->log = LOG_NONE;
        const std::uint32_t bootLoaderStart = LoadBootLoader(*avr, bootLoader);
        LoadFirmware(*avr, bootLoaderStart);
        avr->codeend = avr->flashend;
        avr->reset_pc = bootLoaderStart;
        coreReset = avr->reset;
        avr->reset = ResetIntoBootLoader;
        avr_reset(avr);
        if (!eepromIn.empty()) {
            SetEeprom(*avr, ReadBinary(eepromIn));
        }
        uart_pty_t pty{};
        uart_pty_init(avr, &pty);
        uart_pty_connect(&pty, '0');
        (void)std::signal(SIGTERM, RequestStop);
        (void)std::signal(SIGINT, RequestStop);
        std::cout << "board: " << pty.pty.slavename << std::endl;

        // Simulated time may run ahead of real time by a millisecond at most. A reset starts
        // simavr's cycle count again; the cycles before it are kept here.
        const auto started = std::chrono::steady_clock::now();
        avr_cycle_count_t cyclesBeforeResets = 0;
        int state = cpu_Running;
        while (stopRequested == 0 && state != cpu_Done && state != cpu_Crashed) {
            for (int i = 0; i < 1000 && state != cpu_Done && state != cpu_Crashed; ++i) {
                const avr_cycle_count_t cycle = avr->cycle;
                state = avr_run(avr);
                if (avr->pc < bootLoaderStart) { // into the firmware: reset instead
                    avr_reset(avr);
                }
                if (avr->cycle < cycle) {
                    cyclesBeforeResets += cycle;
                }
            }
            const auto simulated = std::chrono::nanoseconds((cyclesBeforeResets + avr->cycle) *
                                                            1'000'000'000ULL / kFrequency);
            const auto ahead = simulated - (std::chrono::steady_clock::now() - started);
            if (ahead > std::chrono::milliseconds(1)) {
                std::this_thread::sleep_for(ahead);
            }
        }
        if (!dump.empty()) {
            DumpEeprom(*avr, dump);
        }
        if (!flashDump.empty()) {
            WriteBinary(flashDump, avr->flash, bootLoaderStart);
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
