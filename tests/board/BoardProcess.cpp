#include "BoardProcess.h"

#include "Firmware.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ; // NOLINT(readability-redundant-declaration)

namespace vardel::test {
namespace {

namespace fs = std::filesystem;

constexpr int kStartMilliseconds = 10000;

void WriteBinary(const fs::path& path, const BoardProcess::Eeprom& bytes) {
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

BoardProcess::Eeprom PatternEeprom() {
    BoardProcess::Eeprom pattern{};
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        pattern[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    return pattern;
}

BoardProcess::BoardProcess(const fs::path& workDirectory, const Eeprom& eeprom,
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
                                   bootLoader == TBootLoader::Optiboot ? VARDEL_OPTIBOOT
                                                                       : VARDEL_BOOT_LOADER,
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
    // Its port is on the line "board: PTY".
    std::string said;
    while (said.find('\n', said.find("board: ")) == std::string::npos ||
           said.find("board: ") == std::string::npos) {
        pollfd ready{output[0], POLLIN, 0};
        std::array<char, 256> buffer{};
        ssize_t got = 0;
        if (::poll(&ready, 1, kStartMilliseconds) <= 0 ||
            (got = ::read(output[0], buffer.data(), buffer.size())) <= 0) {
            ::close(output[0]);
            End();
            throw std::runtime_error("the simulated board named no port: " + said);
        }
        said.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(output[0]);
    const auto start = said.find("board: ") + 7;
    port_ = said.substr(start, said.find('\n', start) - start);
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
    EXPECT_EQ(FlashChanges(ReadBinary(flashDump_)), "");
}

std::string BoardProcess::Baud() const {
    return bootLoader_ == TBootLoader::Optiboot ? "115200" : "57600";
}

BoardProcess::Eeprom BoardProcess::Stop() {
    Eeprom eeprom{};
    if (pid_ <= 0) {
        return eeprom;
    }
    End();
    const std::vector<std::uint8_t> bytes = ReadBinary(dump_);
    if (bytes.size() != eeprom.size()) {
        throw std::runtime_error("the simulated board left no EEPROM dump");
    }
    std::copy(bytes.begin(), bytes.end(), eeprom.begin());
    return eeprom;
}

} // namespace vardel::test
