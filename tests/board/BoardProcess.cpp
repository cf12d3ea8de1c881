#include "BoardProcess.h"

#include "Firmware.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ; // NOLINT(readability-redundant-declaration)

namespace vardel::test {
namespace {

namespace fs = std::filesystem;

constexpr int kStartMilliseconds = 10000;

void WriteBinary(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), // NOLINT
              static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> ReadBinary(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where the flash below the boot loader differs from the firmware, in words; empty when it does
// not.
std::string FlashChanges(const std::vector<std::uint8_t>& flash) {
    std::vector<std::uint8_t> firmware = SimulatedFirmware();
    if (flash.size() < firmware.size()) {
        return "the board left no flash dump";
    }
    firmware.resize(flash.size(), 0xFF);
    std::size_t changed = 0;
    std::size_t first = flash.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < flash.size(); ++i) {
        if (flash[i] != firmware[i]) {
            ++changed;
            first = std::min(first, i);
            last = i;
        }
    }
    if (changed == 0) {
        return "";
    }
    return "the flash below the boot loader changed: " + std::to_string(changed) +
           " bytes between address " + std::to_string(first) + " and " + std::to_string(last);
}

} // namespace

std::vector<std::uint8_t> PatternEeprom(std::size_t size) {
    std::vector<std::uint8_t> pattern(size);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        pattern[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    return pattern;
}

BoardProcess::Eeprom PatternEeprom() {
    const std::vector<std::uint8_t> bytes = PatternEeprom(BoardProcess::kEepromSize);
    BoardProcess::Eeprom pattern{};
    std::copy(bytes.begin(), bytes.end(), pattern.begin());
    return pattern;
}

std::size_t BoardProcess::EepromSize(TBootLoader bootLoader) {
    return bootLoader == TBootLoader::Mega2560 ? 4096 : kEepromSize;
}

BoardProcess::BoardProcess(const fs::path& workDirectory, std::span<const std::uint8_t> eeprom,
                           TBootLoader bootLoader)
    : bootLoader_(bootLoader)
    , dump_(workDirectory / "eeprom-after.bin")
    , flashDump_(workDirectory / "flash-after.bin") {
    const fs::path before = workDirectory / "eeprom-before.bin";
    WriteBinary(before, eeprom);
    std::array<int, 2> output{-1, -1};
    if (::pipe2(output.data(), O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipe for the board");
    }
    std::vector<std::string> words{VARDEL_SIMULATED_BOARD,
                                   bootLoader == TBootLoader::Optiboot   ? VARDEL_OPTIBOOT
                                   : bootLoader == TBootLoader::Mega2560 ? VARDEL_MEGA_BOOT_LOADER
                                                                         : VARDEL_BOOT_LOADER,
                                   "--mcu",
                                   bootLoader == TBootLoader::Mega2560 ? "atmega2560"
                                                                       : "atmega328p",
                                   "--eeprom",
                                   before.string(),
                                   "--dump",
                                   dump_.string(),
                                   "--flash-dump",
                                   flashDump_.string()};
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions{};
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (spawned != 0) {
        ::close(output[0]);
        throw std::runtime_error("the simulated board does not start");
    }
    output_ = output[0];
    // Its port is on the line "board: PTY".
    constexpr std::string_view kPortLine = "board: ";
    const auto named = [this, kPortLine] {
        const auto at = said_.find(kPortLine);
        return at != std::string::npos && said_.find('\n', at) != std::string::npos;
    };
    if (!Hear(named)) {
        End();
        throw std::runtime_error("the simulated board named no port: " + said_);
    }
    const auto start = said_.find(kPortLine) + kPortLine.size();
    port_ = said_.substr(start, said_.find('\n', start) - start);
}

bool BoardProcess::Hear(const std::function<bool()>& enough) {
    while (!enough()) {
        pollfd ready{output_, POLLIN, 0};
        std::array<char, 256> buffer{};
        ssize_t got = 0;
        if (::poll(&ready, 1, kStartMilliseconds) <= 0 ||
            (got = ::read(output_, buffer.data(), buffer.size())) <= 0) {
            return false;
        }
        said_.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return true;
}

void BoardProcess::WaitForFirmware(int opens) {
    constexpr std::string_view kFirmwareLine = "\nfirmware: ";
    const auto ran = [this, opens, kFirmwareLine] {
        for (auto at = said_.find(kFirmwareLine); at != std::string::npos;
             at = said_.find(kFirmwareLine, at + 1)) {
            const auto number = at + kFirmwareLine.size();
            const auto end = said_.find('\n', number);
            if (end != std::string::npos &&
                std::stoi(said_.substr(number, end - number)) >= opens) {
                return true;
            }
        }
        return false;
    };
    if (!Hear(ran)) {
        throw std::runtime_error("the simulated board's boot loader did not hand over to its "
                                 "firmware after the port's open " +
                                 std::to_string(opens) + ": " + said_);
    }
}

BoardProcess::~BoardProcess() {
    if (pid_ > 0) {
        End();
    }
}

void BoardProcess::End() {
    ::kill(pid_, SIGTERM);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    ::close(output_);
    output_ = -1;
    EXPECT_EQ(FlashChanges(ReadBinary(flashDump_)), "");
}

const std::string& BoardProcess::Port() const {
    if (pid_ <= 0) {
        throw std::logic_error("the simulated board on " + port_ + " has ended");
    }
    return port_;
}

std::string BoardProcess::Baud() const {
    return bootLoader_ == TBootLoader::AtmegaBoot ? "57600" : "115200";
}

std::string BoardProcess::Programmer() const {
    return bootLoader_ == TBootLoader::Mega2560 ? "wiring" : "arduino";
}

std::string BoardProcess::Part() const {
    return bootLoader_ == TBootLoader::Mega2560 ? "m2560" : "m328p";
}

std::vector<std::uint8_t> BoardProcess::StopWhole() {
    if (pid_ <= 0) {
        return {};
    }
    End();
    std::vector<std::uint8_t> bytes = ReadBinary(dump_);
    if (bytes.size() != EepromSize(bootLoader_)) {
        throw std::runtime_error("the simulated board left no EEPROM dump");
    }
    return bytes;
}

BoardProcess::Eeprom BoardProcess::Stop() {
    if (EepromSize(bootLoader_) != kEepromSize) {
        throw std::logic_error("the board's EEPROM is not an ATmega328P's: StopWhole() gives it");
    }
    Eeprom eeprom{};
    const std::vector<std::uint8_t> bytes = StopWhole();
    std::copy(bytes.begin(), bytes.end(), eeprom.begin());
    return eeprom;
}

} // namespace vardel::test
