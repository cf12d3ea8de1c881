// The written file, read back by real Intel HEX loaders that no one here wrote: objcopy, srec_cat,
// and avrdude programming a simulated board's EEPROM and reading it back.
#include "Stk500Target.h"
#include "config/ConfigFile.h"
#include "config/ConfigImage.h"
#include "platform/Strings.h"
#include "support/CaseName.h"
#include "support/Settings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <vector>

extern char** environ; // NOLINT(readability-redundant-declaration)

namespace vardel {
namespace {

namespace fs = std::filesystem;

struct ProgramResult {
    int exitCode;
    std::string output; // standard output and standard error together
};

ProgramResult RunProgram(const std::vector<std::string>& argv, const fs::path& outputFile) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& arg : argv) {
        args.push_back(
            const_cast<char*>(arg.c_str())); // NOLINT(cppcoreguidelines-pro-type-const-cast)
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions{};
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return {-1, "cannot start " + argv[0]};
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::ReadFile(outputFile)};
}

std::string Bytes(const TConfigImage& image) {
    return {image.begin(), image.end()};
}

struct LoaderCase {
    const char* name;
    std::function<void(TControllerSettings&)> change; // applied to the initial settings
};

// A file another front-end made (the web page's download): VARDEL_LOADER_FILE names it and
// VARDEL_LOADER_IMAGE gives the 8 bytes it must load, as 16 hex digits. Skipped without them.
struct TExternalFile {
    fs::path File;
    TConfigImage Image{};
};

std::optional<TExternalFile> ExternalFile() {
    const char* file = std::getenv("VARDEL_LOADER_FILE");   // NOLINT(concurrency-mt-unsafe)
    const char* image = std::getenv("VARDEL_LOADER_IMAGE"); // NOLINT(concurrency-mt-unsafe)
    if (file == nullptr || image == nullptr || std::string_view(image).size() != 16) {
        return std::nullopt;
    }
    TExternalFile external{file};
    for (std::size_t i = 0; i < external.Image.size(); ++i) {
        external.Image.at(i) =
            static_cast<std::uint8_t>(std::stoi(std::string(image + 2 * i, 2), nullptr, 16));
    }
    return external;
}

class Loader : public testing::TestWithParam<LoaderCase> {
protected:
    test::TempDir dir;
    fs::path file = dir.Path() / "config.eep";
    TConfigImage image{};

    void SetUp() override {
        if (!GetParam().change) {
            const auto external = ExternalFile();
            if (!external) {
                GTEST_SKIP() << "no VARDEL_LOADER_FILE and VARDEL_LOADER_IMAGE";
            }
            file = external->File;
            image = external->Image;
            return;
        }
        auto settings = test::InitialSettings();
        GetParam().change(settings);
        image = BuildConfigImage(settings);
        TStringList lines;
        for (const auto& line : FormatConfigFile(image)) {
            lines.Add(line);
        }
        lines.SaveToFile(file);
    }
};

TEST_P(Loader, ObjcopyDecodesTheImageAtAddressZero) {
    const fs::path binary = dir.Path() / "image.bin";
    const auto result =
        RunProgram({VARDEL_OBJCOPY, "-I", "ihex", "-O", "binary", file.string(), binary.string()},
                   dir.Path() / "log");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(test::ReadFile(binary), Bytes(image));
}

TEST_P(Loader, SrecCatDecodesTheImageAtAddressZero) {
    const fs::path binary = dir.Path() / "image.bin";
    const auto result =
        RunProgram({VARDEL_SREC_CAT, file.string(), "-Intel", "-o", binary.string(), "-Binary"},
                   dir.Path() / "log");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(test::ReadFile(binary), Bytes(image));
}

TEST_P(Loader, AvrdudeProgramsTheImageIntoTheEeprom) {
    test::Stk500Target board;
    const auto result = RunProgram({VARDEL_AVRDUDE, "-c", "arduino", "-p", "m328p", "-P",
                                    "net:127.0.0.1:" + std::to_string(board.Port()), "-U",
                                    "eeprom:w:" + file.string() + ":i"},
                                   dir.Path() / "log");
    board.Finish();
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(board.Problems().empty()) << board.Problems().front();
    std::array<std::uint8_t, test::Stk500Target::kEepromSize> expected{};
    expected.fill(0xFF);
    std::copy(image.begin(), image.end(), expected.begin());
    EXPECT_EQ(board.Eeprom(), expected) << result.output;
}

INSTANTIATE_TEST_SUITE_P(Table, Loader,
                         testing::Values(LoaderCase{"Initial",
                                                    [](auto&) {
                                                    }},
                                         LoaderCase{"ChecksumZero",
                                                    [](auto& s) {
                                                        s.X.Acceleration = 69;
                                                    }},
                                         LoaderCase{"SmallStepCount",
                                                    [](auto& s) {
                                                        s.X.FullStepIndex = 0,
                                                        s.X.StepModeIndex = 0;
                                                    }},
                                         LoaderCase{"LargestStepCountAndAllFlags",
                                                    [](auto& s) {
                                                        s.X = {.FullStepIndex = 1,
                                                               .StepModeIndex = 0,
                                                               .Revolutions = 1365,
                                                               .Angle = 113,
                                                               .Acceleration = 0};
                                                        s.DriverIndex = s.HomingIndex =
                                                            s.ResolutionIndex = -1;
                                                    }},
                                         LoaderCase{"NoTravelEightBit",
                                                    [](auto& s) {
                                                        s.X.Angle = s.Y.Angle = 0;
                                                        s.Y.Acceleration = 220;
                                                        s.ResolutionIndex = 0;
                                                    }}),
                         test::CaseName());

INSTANTIATE_TEST_SUITE_P(Made, Loader, testing::Values(LoaderCase{"Elsewhere", nullptr}),
                         test::CaseName());

// A board's EEPROM read back by avrdude as Intel HEX (all 1024 bytes, in its own record layout)
// shows the settings vardel-eep made for it.
TEST(BoardReadBack, ShowDecodesWhatMakeWroteAndAvrdudeReadBack) {
    const test::TempDir dir;
    const fs::path made = dir.Path() / "made.eep";
    const fs::path board = dir.Path() / "board.hex";
    const auto make = RunProgram({VARDEL_EEP, "make", "--driver", "stp/dir [", "--homing", "x",
                                  "--x-mode", "1/16", "--x-revolutions", "3", "-o", made.string()},
                                 dir.Path() / "make.log");
    ASSERT_EQ(make.exitCode, 0) << make.output;

    test::Stk500Target target;
    const auto avrdude =
        RunProgram({VARDEL_AVRDUDE, "-c", "arduino", "-p", "m328p", "-P",
                    "net:127.0.0.1:" + std::to_string(target.Port()), "-U",
                    "eeprom:w:" + made.string() + ":i", "-U", "eeprom:r:" + board.string() + ":i"},
                   dir.Path() / "avrdude.log");
    target.Finish();
    ASSERT_EQ(avrdude.exitCode, 0) << avrdude.output;
    ASSERT_GT(test::ReadFile(board).size(), 1024U * 2) << "not the whole EEPROM";

    const auto show =
        RunProgram({VARDEL_EEP, "show", "--json", board.string()}, dir.Path() / "show.log");
    EXPECT_EQ(show.exitCode, 0);
    EXPECT_EQ(show.output, R"({"marker":1,"driver":{"code":2,"name":"STP/DIR [A4988]"},)"
                           R"("homing":{"code":1,"name":"X axis first"},"resolution":16,)"
                           R"("x":{"steps":12800,"acceleration":100},)"
                           R"("y":{"steps":400,"acceleration":100},"bytes":"01320001909B9B86"})"
                           "\n");
}

// Why the file never starts with a byte-order mark: loaders do not expect one.
TEST(LoaderWithByteOrderMark, ObjcopyRejectsTheFile) {
    const test::TempDir dir;
    test::WriteFile(dir.Path() / "bom.eep",
                    "\xEF\xBB\xBF:0800000001019001909B9B801F\r\n:00000001FF\r\n");
    const auto result =
        RunProgram({VARDEL_OBJCOPY, "-I", "ihex", "-O", "binary", (dir.Path() / "bom.eep").string(),
                    (dir.Path() / "out.bin").string()},
                   dir.Path() / "log");
    EXPECT_NE(result.exitCode, 0) << result.output;
}

} // namespace
} // namespace vardel
