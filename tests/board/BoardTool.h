#pragma once

// What the tests of vardel-eep on the simulated boards share: running the tool, the connection
// options, the EEPROM a write leaves, the backups it names, and a fixture that keeps every run's
// backups in the test's own folder.
#include "BoardProcess.h"
#include "ProgramRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vardel::test::board {

// What `show` and `read` print of the window's initial settings.
inline constexpr auto kInitialShown = "driver:      \"bipolar    [L298]\" (code 0)\n"
                                      "homing:      \"simultaneous\" (code 0)\n"
                                      "resolution:  \"16 bit\" (code 1)\n"
                                      "X-Axis:      400 steps, acceleration 100\n"
                                      "Y-Axis:      400 steps, acceleration 100\n"
                                      "bytes:       01019001909B9B80\n";

std::vector<std::string> Connection(const std::string& port, const std::string& part = "m328p",
                                    const std::string& baud = "57600");
// The options that reach the board's boot loader: through avrdude's programmer for it, or
// through `programmer`.
std::vector<std::string> Connection(const BoardProcess& board);
std::vector<std::string> Through(const std::string& programmer, const BoardProcess& board);

// Runs vardel-eep with `arguments`, after the words of `before` (a program that runs it).
ProgramResult Tool(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& before = {});

std::vector<std::string> Joined(std::vector<std::string> first,
                                const std::vector<std::string>& second);

// The EEPROM after a write of `image`: the image at 0 to 7, the rest as it was.
BoardProcess::Eeprom Written(BoardProcess::Eeprom eeprom, const std::vector<std::uint8_t>& image);

// The pattern with the initial settings at 0 to 7: what a board configured once holds.
BoardProcess::Eeprom ConfiguredEeprom();

// An environment variable set for as long as it lives, then as it was.
class EnvironmentVariable {
public:
    EnvironmentVariable(std::string name, const std::optional<std::string>& value);
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;
    EnvironmentVariable(EnvironmentVariable&&) = delete;
    EnvironmentVariable& operator=(EnvironmentVariable&&) = delete;
    ~EnvironmentVariable();

private:
    void Set(const std::optional<std::string>& value) const;

    std::string name_;
    std::optional<std::string> before_;
};

// The path a write names for its backup, from its standard error; empty when it names none.
std::filesystem::path BackupNamed(const std::string& err);

// The bytes an Intel HEX file holds from its lowest address on, as a real loader reads them.
std::vector<std::uint8_t> HexBytes(const std::filesystem::path& file);

std::vector<std::uint8_t> Bytes(const BoardProcess::Eeprom& eeprom);

std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& directory);

// Every run of the tool keeps its backups in the test's own state folder, never the user's.
class Board : public testing::Test {
protected:
    TempDir dir;
    WorkingDirectory cwd{dir.Path()};
    EnvironmentVariable state{"XDG_STATE_HOME", (dir.Path() / "state").string()};
    const std::filesystem::path backups = dir.Path() / "state" / "vardel" / "backups";
};

} // namespace vardel::test::board
