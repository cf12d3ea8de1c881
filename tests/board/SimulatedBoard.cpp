// A simulated board for the programmer's tests: an ATmega328P at 16 MHz in simavr (with
// --mcu atmega2560, an ATmega2560, as on an Arduino Mega), running a real boot loader image, its
// UART0 on a pseudo-terminal. The simulation keeps to real time, as the boot loader's timeouts and
// the programmer's expect.
//
// It behaves as a real board on a USB serial adapter does. A program opening the port resets it:
// the first open after every program had closed the port, as the adapter's DTR pulse does (the
// open is seen through inotify on the pseudo-terminal's device; a pseudo-terminal has no DTR).
// Every reset starts the boot loader (BOOTRST programmed: the boot section starts at the boot
// loader's lowest address), with the reset's cause in MCUSR as the chip keeps it: power-on when
// the board starts, external at an open, watchdog after the watchdog's reset. The boot loader
// waits for the programmer as it was written to, then jumps below itself, to the application.
//
// The application section holds a firmware (Firmware.h) that is data, not code: the flash below
// the boot loader is checked against it byte for byte. So the jump into it is noted and the board
// then stands as a firmware that never answers the programmer would: the core no longer runs, and
// what comes in on the port is dropped, until the next reset.
//
// Usage: simulated-board BOOTLOADER.hex [--mcu atmega328p|atmega2560] [--eeprom IN.bin]
//                        [--dump OUT.bin] [--flash-dump OUT.bin]
// Prints "board: PTY" with the pseudo-terminal's path once the board runs (simavr's own lines
// come before it), then "firmware: N" each time the boot loader hands over to the firmware, N
// being how many times a program had opened the port anew before; on SIGTERM or SIGINT it writes
// the whole EEPROM to the --dump file and the whole flash below the boot loader to the
// --flash-dump file, and ends.
#include "Firmware.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <poll.h>
#include <pty.h>
#include <simavr/avr_eeprom.h>
#include <simavr/avr_uart.h>
#include <simavr/sim_avr.h>
#include <simavr/sim_hex.h>
#include <stdexcept>
#include <string>
#include <sys/inotify.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint32_t kFrequency = 16'000'000;
constexpr std::array<const char*, 2> kMcus{"atmega328p", "atmega2560"};

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void RequestStop(int /*signal*/) {
    stopRequested = 1;
}

// Why the board is reset next: simavr's callbacks carry no context of their own. A reset that the
// board does not ask for is the watchdog's, whose flag simavr's watchdog sets itself.
enum class TResetCause { Watchdog, PowerOn, External };
TResetCause nextResetCause = TResetCause::PowerOn;

// simavr's own reset of the core, which the board's reset wraps.
void (*coreReset)(avr_t*) = nullptr;

extern "C" void ResetIntoBootLoader(avr_t* avr) {
    if (coreReset != nullptr) {
        coreReset(avr);
    }
    avr->pc = avr->reset_pc;
    if (nextResetCause == TResetCause::PowerOn) {
        avr_regbit_set(avr, avr->reset_flags.porf);
    } else if (nextResetCause == TResetCause::External) {
        avr_regbit_set(avr, avr->reset_flags.extrf);
    }
    nextResetCause = TResetCause::Watchdog;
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
// flash; the Mega's image places itself with an extended address) and returns the boot loader's
// start, its lowest address.
std::uint32_t LoadBootLoader(avr_t& avr, const std::string& path) {
    ihex_chunk_p chunks = nullptr;
    const int count = read_ihex_chunks(path.c_str(), &chunks);
    if (count <= 0) {
        free_ihex_chunks(chunks);
        throw std::runtime_error("cannot read the boot loader " + path);
    }
    std::uint32_t start = avr.flashend + 1;
    bool fits = true;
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

std::uint32_t EepromSize(const avr_t& avr) {
    return avr.e2end + 1;
}

void SetEeprom(avr_t& avr, std::vector<std::uint8_t> bytes) {
    bytes.resize(EepromSize(avr), 0xFF);
    avr_eeprom_desc_t desc{bytes.data(), 0, static_cast<std::uint32_t>(bytes.size())};
    avr_ioctl(&avr, AVR_IOCTL_EEPROM_SET, &desc);
}

void DumpEeprom(avr_t& avr, const std::string& path) {
    avr_eeprom_desc_t desc{nullptr, 0, EepromSize(avr)};
    avr_ioctl(&avr, AVR_IOCTL_EEPROM_GET, &desc);
    WriteBinary(path, desc.ee, desc.size);
}

// The board's end of its port: the controller side of a pseudo-terminal, read and written without
// blocking. Whether a program has the device side open is the controller side's hang-up, which
// Linux reports while no program has it open; nothing here holds the device side open (simavr's
// uart_pty keeps the one openpty gave it, so its port never hangs up). inotify on the device
// tells of opens and closes as they happen, so that a wait ends at once and an open that comes
// soon after a close is not missed; it cannot count the programs at the port, for it merges an
// event into the same one before it while neither was read.
class BoardPort {
public:
    BoardPort() {
        termios raw{};
        cfmakeraw(&raw);
        int device = -1;
        if (::openpty(&controller_, &device, nullptr, &raw, nullptr) != 0) {
            throw std::runtime_error("no pseudo-terminal for the board");
        }
        std::array<char, 256> name{};
        const bool named = ::ttyname_r(device, name.data(), name.size()) == 0;
        ::close(device);
        if (!named) {
            throw std::runtime_error("the board's pseudo-terminal has no name");
        }
        path_ = name.data();
        (void)::fcntl(controller_, F_SETFL, ::fcntl(controller_, F_GETFL) | O_NONBLOCK);
        (void)::fcntl(controller_, F_SETFD, FD_CLOEXEC);
        events_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (events_ < 0 || ::inotify_add_watch(events_, path_.c_str(), IN_OPEN | IN_CLOSE) < 0) {
            throw std::runtime_error("the opens of " + path_ + " cannot be watched");
        }
    }
    BoardPort(const BoardPort&) = delete;
    BoardPort& operator=(const BoardPort&) = delete;
    BoardPort(BoardPort&&) = delete;
    BoardPort& operator=(BoardPort&&) = delete;
    ~BoardPort() {
        ::close(events_);
        ::close(controller_);
    }

    [[nodiscard]] const std::string& Path() const { return path_; }

    // Whether a program opened the port while none had it open, since the last call: the port
    // was closed then and a program opened it since (it may have closed it again), or a program
    // closed it and one opened it, both since then.
    bool OpenedAnew() {
        bool opened = false;
        bool reopened = false;
        bool closedOnce = false;
        std::array<char, 4096> buffer{};
        ssize_t got = 0;
        while ((got = ::read(events_, buffer.data(), buffer.size())) > 0) {
            for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
                inotify_event event{};
                std::memcpy(&event, buffer.data() + at, sizeof(event));
                at += static_cast<ssize_t>(sizeof(event) + event.len);
                if ((event.mask & IN_OPEN) != 0) {
                    opened = true;
                    reopened = reopened || closedOnce;
                } else if ((event.mask & IN_CLOSE) != 0) {
                    closedOnce = true;
                }
            }
        }
        pollfd hangUp{controller_, 0, 0};
        const bool closed = ::poll(&hangUp, 1, 0) == 1 && (hangUp.revents & POLLHUP) != 0;
        const bool anew = (closed_ && (opened || !closed)) || reopened;
        closed_ = closed;
        return anew;
    }

    // Appends what the port's programs sent to `in`, and writes `out` to them as far as the port
    // takes it. While no program has the port open, what is left in it is dropped and so is `out`:
    // a board's answer to no one is lost.
    void Transfer(std::deque<std::uint8_t>& in, std::deque<std::uint8_t>& out) const {
        std::array<std::uint8_t, 512> buffer{};
        ssize_t got = 0;
        while (in.size() < kHeld && (got = ::read(controller_, buffer.data(), buffer.size())) > 0) {
            if (!closed_) {
                in.insert(in.end(), buffer.begin(), buffer.begin() + got);
            }
        }
        if (closed_) {
            out.clear();
        }
        while (!out.empty()) {
            const std::size_t size = std::min(out.size(), buffer.size());
            std::copy_n(out.begin(), size, buffer.begin());
            const ssize_t written = ::write(controller_, buffer.data(), size);
            if (written <= 0) {
                break;
            }
            out.erase(out.begin(), out.begin() + written);
        }
    }

    // Waits until a program opens or closes the port, or sends on it, or the time is over.
    void Wait(std::chrono::milliseconds timeout) const {
        std::array<pollfd, 2> ready{pollfd{events_, POLLIN, 0}, pollfd{controller_, POLLIN, 0}};
        // A closed port's controller side is always ready, with its hang-up.
        (void)::poll(ready.data(), closed_ ? 1 : 2, static_cast<int>(timeout.count()));
    }

private:
    static constexpr std::size_t kHeld = 4096; // bytes read ahead of the boot loader, at most

    int controller_ = -1;
    int events_ = -1;
    std::string path_;
    bool closed_ = true; // at the last look
};

// UART0 of the core, as the port sees it: the bytes to it, taken while it has room for them
// (simavr's XON and XOFF), and the bytes it sent.
struct Uart {
    avr_irq_t* input = nullptr;
    bool room = false;
    std::deque<std::uint8_t> toBoard;
    std::deque<std::uint8_t> fromBoard;

    void Feed() {
        while (room && !toBoard.empty()) {
            const std::uint8_t byte = toBoard.front();
            toBoard.pop_front();
            avr_raise_irq(input, byte); // may take the room away
        }
    }
};

extern "C" void UartSent(avr_irq_t* /*irq*/, std::uint32_t value, void* param) {
    static_cast<Uart*>(param)->fromBoard.push_back(static_cast<std::uint8_t>(value));
}

extern "C" void UartHasRoom(avr_irq_t* /*irq*/, std::uint32_t /*value*/, void* param) {
    static_cast<Uart*>(param)->room = true;
}

extern "C" void UartIsFull(avr_irq_t* /*irq*/, std::uint32_t /*value*/, void* param) {
    static_cast<Uart*>(param)->room = false;
}

void Connect(avr_t& avr, Uart& uart) {
    std::uint32_t flags = 0;
    avr_ioctl(&avr, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
    flags &= ~AVR_UART_FLAG_STDIO; // the bytes are the programmer's, not lines for the console
    // Nor does the core sleep for a moment at each look at the UART's status while it neither
    // receives nor sends, as simavr's UART does by default: that would stretch a boot loader's
    // wait before its first answer to some 45 times its length.
    flags &= ~AVR_UART_FLAG_POLL_SLEEP;
    avr_ioctl(&avr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    uart.input = avr_io_getirq(&avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_INPUT);
    avr_irq_t* output = avr_io_getirq(&avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT);
    avr_irq_t* xon = avr_io_getirq(&avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUT_XON);
    avr_irq_t* xoff = avr_io_getirq(&avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUT_XOFF);
    if (uart.input == nullptr || output == nullptr || xon == nullptr || xoff == nullptr) {
        throw std::runtime_error("simavr's core has no UART0");
    }
    avr_irq_register_notify(output, UartSent, &uart);
    avr_irq_register_notify(xon, UartHasRoom, &uart);
    avr_irq_register_notify(xoff, UartIsFull, &uart);
}

// Simulated time against real time, from the last reset on: the simulation may run ahead of real
// time by a millisecond at most.
class Pace {
public:
    void Restart(avr_cycle_count_t cycle) {
        started_ = std::chrono::steady_clock::now();
        startCycle_ = cycle;
    }

    void Keep(avr_cycle_count_t cycle) const {
        const auto simulated =
            std::chrono::nanoseconds((cycle - startCycle_) * 1'000'000'000ULL / kFrequency);
        const auto ahead = simulated - (std::chrono::steady_clock::now() - started_);
        if (ahead > std::chrono::milliseconds(1)) {
            std::this_thread::sleep_for(ahead);
        }
    }

private:
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    avr_cycle_count_t startCycle_ = 0;
};

struct Options {
    std::string bootLoader;
    std::string mcu = kMcus[0];
    std::string eepromIn;
    std::string dump;
    std::string flashDump;
};

bool Parse(const std::vector<std::string>& arguments, Options& options) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const bool valued = i + 1 < arguments.size();
        if (arguments[i] == "--eeprom" && valued) {
            options.eepromIn = arguments[++i];
        } else if (arguments[i] == "--dump" && valued) {
            options.dump = arguments[++i];
        } else if (arguments[i] == "--flash-dump" && valued) {
            options.flashDump = arguments[++i];
        } else if (arguments[i] == "--mcu" && valued) {
            options.mcu = arguments[++i];
        } else if (arguments[i].starts_with("--")) {
            return false;
        } else {
            options.bootLoader = arguments[i];
        }
    }
    return !options.bootLoader.empty() &&
           std::find(kMcus.begin(), kMcus.end(), options.mcu) != kMcus.end();
}

} // namespace

int main(int argc, char* argv[]) {
    Options options;
    if (!Parse({argv + 1, argv + argc}, options)) {
        std::cerr << "usage: simulated-board BOOTLOADER.hex [--mcu atmega328p|atmega2560] "
                     "[--eeprom IN.bin] [--dump OUT.bin] [--flash-dump OUT.bin]\n";
        return 2;
    }
    try {
        avr_t* avr = avr_make_mcu_by_name(options.mcu.c_str());
        if (avr == nullptr || avr_init(avr) != 0) {
            throw std::runtime_error("simavr has no " + options.mcu);
        }
        avr->frequency = kFrequency;
        avr->log = LOG_NONE;
        const std::uint32_t bootLoaderStart = LoadBootLoader(*avr, options.bootLoader);
        LoadFirmware(*avr, bootLoaderStart);
        avr->codeend = avr->flashend;
        avr->reset_pc = bootLoaderStart;
        coreReset = avr->reset;
        avr->reset = ResetIntoBootLoader;
        Uart uart;
        Connect(*avr, uart);
        BoardPort port;
        Pace pace;
        // Powered on: from here on, every reset is the board's own or the watchdog's.
        const auto reset = [&](TResetCause cause) {
            nextResetCause = cause;
            avr_reset(avr);
            uart.room = false;
            uart.toBoard.clear();
            uart.fromBoard.clear();
            pace.Restart(avr->cycle);
        };
        reset(TResetCause::PowerOn);
        if (!options.eepromIn.empty()) {
            SetEeprom(*avr, ReadBinary(options.eepromIn));
        }
        (void)std::signal(SIGTERM, RequestStop);
        (void)std::signal(SIGINT, RequestStop);
        (void)std::signal(SIGPIPE, SIG_IGN); // no one may be reading what it says any more
        std::cout << "board: " << port.Path() << std::endl;

        bool firmwareRuns = false;
        int opens = 0;
        int state = cpu_Running;
        while (stopRequested == 0 && state != cpu_Done && state != cpu_Crashed) {
            if (firmwareRuns) {
                port.Wait(std::chrono::milliseconds(100));
            }
            for (int i = 0; i < 1000 && !firmwareRuns && state != cpu_Done && state != cpu_Crashed;
                 ++i) {
                state = avr_run(avr);
                firmwareRuns = avr->pc < bootLoaderStart;
                if (firmwareRuns) {
                    std::cout << "firmware: " << opens << std::endl;
                }
            }
            if (port.OpenedAnew()) {
                reset(TResetCause::External);
                firmwareRuns = false;
                ++opens;
            }
            port.Transfer(uart.toBoard, uart.fromBoard);
            if (firmwareRuns) {
                uart.toBoard.clear();
            } else {
                uart.Feed();
                pace.Keep(avr->cycle);
            }
        }
        if (!options.dump.empty()) {
            DumpEeprom(*avr, options.dump);
        }
        if (!options.flashDump.empty()) {
            WriteBinary(options.flashDump, avr->flash, bootLoaderStart);
        }
        return state == cpu_Crashed ? 1 : 0;
    } catch (const std::exception& error) {
        std::cerr << "simulated-board: " << error.what() << '\n';
        return 1;
    }
}
