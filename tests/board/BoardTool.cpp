#include "BoardTool.h"

#include <algorithm>
#include <cstdlib>

namespace vardel::test::board {

namespace fs = std::filesystem;

std::vector<std::string> Connection(const std::string& port, const std::string& part,
                                    const std::string& baud) {
    return {"--programmer", "arduino", "--port", port, "--part", part, "--baud", baud};
}

std::vector<std::string> Connection(const BoardProcess& board) {
    return Through(board.Programmer(), board);
}

std::vector<std::string> Through(const std::string& programmer, const BoardProcess& board) {
    return {"--programmer", programmer,   "--port", board.Port(),
            "--part",       board.Part(), "--baud", board.Baud()};
}

ProgramResult Tool(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& before) {
    std::vector<std::string> argv(before);
    argv.emplace_back(VARDEL_EEP);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProgram(argv);
}

std::vector<std::string> Joined(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

BoardProcess::Eeprom Written(BoardProcess::Eeprom eeprom, const std::vector<std::uint8_t>& image) {
    std::copy(image.begin(), image.end(), eeprom.begin());
    return eeprom;
}

BoardProcess::Eeprom ConfiguredEeprom() {
    return Written(PatternEeprom(), {0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x80});
}

EnvironmentVariable::EnvironmentVariable(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
    if (const char* before = std::getenv(name_.c_str())) { // NOLINT(concurrency-mt-unsafe)
        before_ = before;
    }
    Set(value);
}

EnvironmentVariable::~EnvironmentVariable() {
    Set(before_);
}

void EnvironmentVariable::Set(const std::optional<std::string>& value) const {
    if (value) {
        ::setenv(name_.c_str(), value->c_str(), 1); // NOLINT(concurrency-mt-unsafe)
    } else {
        ::unsetenv(name_.c_str()); // NOLINT(concurrency-mt-unsafe)
    }
}

fs::path BackupNamed(const std::string& err) {
    const std::string said =
        "vardel-eep: the board's EEPROM as it was before the write is kept in ";
    const auto start = err.find(said);
    if (start == std::string::npos) {
        return {};
    }
    std::string path = err.substr(start + said.size());
    path = path.substr(0, path.find('\n'));
    if (!path.empty() && path.back() == '.') { // the end of the sentence
        path.pop_back();
    }
    return path;
}

std::vector<std::uint8_t> HexBytes(const fs::path& file) {
    const fs::path binary = fs::path(file).replace_extension(".bin");
    const auto converted = RunProgram({VARDEL_OBJCOPY, "-I", "ihex", "-O", "binary", file, binary});
    EXPECT_EQ(converted.exitCode, 0) << converted.err;
    const std::string bytes = ReadFile(binary);
    fs::remove(binary);
    return {bytes.begin(), bytes.end()};
}

std::vector<std::uint8_t> Bytes(const BoardProcess::Eeprom& eeprom) {
    return {eeprom.begin(), eeprom.end()};
}

std::vector<fs::path> FilesIn(const fs::path& directory) {
    std::vector<fs::path> files;
    if (fs::is_directory(directory)) {
        for (const auto& entry : fs::directory_iterator(directory)) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace vardel::test::board
