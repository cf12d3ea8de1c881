// vardel-eep show: what a configuration file holds, as text and as JSON.
#include "ToolRun.h"
#include "config/HexReader.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <nlohmann/json.hpp>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace vardel {
namespace {

using test::FileOf;
using test::RunTool;

// Runs the whole tool in this process and compares its exit code, standard output and standard
// error. Most files are written here as HEX records and passed as standard input with the argument
// "-"; tests that need a file name in the message work in a temporary directory instead. Exit code
// 0 goes with a result, even one with warnings, 1 with input or output that failed, and 2 with a
// wrong command line. The round trip at the end feeds what make prints to show, so the two
// commands check each other.
TEST(Show, PrintsTheSettingsOfTheInitialFile) {
    // The eight bytes are the marker 01, the X and Y steps 0190 (400, high byte first), the X and
    // Y accelerations and the flags. An acceleration is stored as 255 less its value: 9B is 155,
    // which gives 100. Flags 80 set only bit 7, the 16 bit resolution, and leave the driver and
    // homing codes 0.
    const auto result = RunTool({"show", "-"}, FileOf(":0800000001019001909B9B801F"));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "driver:      \"bipolar    [L298]\" (code 0)\n"
                          "homing:      \"simultaneous\" (code 0)\n"
                          "resolution:  \"16 bit\" (code 1)\n"
                          "X-Axis:      400 steps, acceleration 100\n"
                          "Y-Axis:      400 steps, acceleration 100\n"
                          "bytes:       01019001909B9B80\n");
    EXPECT_EQ(result.err, "");
}

TEST(Show, JsonIsOneObjectAndCodesWithoutEntryHaveNoName) {
    // Flags 0F: driver 3, homing 3 (no entry), 8 bit, and the unused bits clear.
    const auto result = RunTool({"show", "--json", "-"}, FileOf(":08000000010C800014FF230F26"));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out,
              R"({"marker":1,"driver":{"code":3,"name":"STP/DIR + PWM"},)"
              R"("homing":{"code":3,"name":null},"resolution":8,)"
              R"("x":{"steps":3200,"acceleration":0},"y":{"steps":20,"acceleration":220},)"
              R"("bytes":"010C800014FF230F"})"
              "\n");
    EXPECT_EQ(result.err, "");
}

TEST(Show, ValuesTheWindowNeverWritesAreShownWithWarnings) {
    // The stored accelerations 00 read as 255. Flags FC are bit 7, the unused bits 70 and homing 3
    // in bits 2 and 3. Such values are still shown with exit code 0; the warnings go to standard
    // error and leave the result unmixed.
    const auto result = RunTool({"show", "-"}, FileOf(":0800000001019001900000FCD9"));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.out.find("homing:      code 3 (no list entry)\n"), std::string::npos);
    EXPECT_NE(result.out.find("X-Axis:      400 steps, acceleration 255\n"), std::string::npos);
    EXPECT_EQ(result.err, "vardel-eep: warning: X-Axis: the acceleration 255 is above 220, which "
                          "the window never writes\n"
                          "vardel-eep: warning: Y-Axis: the acceleration 255 is above 220, which "
                          "the window never writes\n"
                          "vardel-eep: warning: the flags byte has bits 4 to 6 set (70), which "
                          "the window never writes\n");
}

struct RefusalCase {
    const char* name;
    std::string file; // the contents of board.hex, or none for no file
    std::string message;
};

class ShowRefuses : public testing::TestWithParam<RefusalCase> {};

TEST_P(ShowRefuses, NamingFileAndLine) {
    const test::TempDir dir;
    // Declared after dir and so destroyed before it, while the directory still exists. The bare
    // name board.hex then works, and the expected messages need no temporary path.
    const test::WorkingDirectory cwd(dir.Path());
    if (!GetParam().file.empty()) {
        test::WriteFile(dir.Path() / "board.hex", GetParam().file);
    }
    const auto result = RunTool({"show", "--json", "board.hex"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "vardel-eep: " + GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShowRefuses,
    testing::Values(
        RefusalCase{"NoSuchFile", "", "cannot read board.hex: No such file or directory"},
        RefusalCase{"Checksum", FileOf(":0800000001019001909B9B801E"),
                    "board.hex:1: the checksum is 1E, should be 1F"},
        RefusalCase{"NotAConfigurationImage", FileOf(":0800000002019001909B9B801E"),
                    "board.hex:1: not a configuration image: byte 0 is 02, should be 01"},
        RefusalCase{"Truncated", ":0800000001019001909B9B801F\r\n:000000",
                    "board.hex:2: the record is too short"}),
    test::CaseName());

// A failed write of the result is a failure, not a success that printed nothing.
TEST(Show, OutputThatTakesNothingIsAFailure) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"show", "-"}, {"show", "--json", "-"}}) {
        // The helper returns an empty out whatever was printed, so the exit code and the message
        // are all there is to check.
        const auto result =
            test::RunToolIntoFullOutput(arguments, FileOf(":0800000001019001909B9B801F"));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "vardel-eep: Stream-Schreibfehler.\n");
    }
}

// An endless input (/dev/zero) is refused after the limit, not read until memory runs out.
TEST(Show, InputOverTheLimitIsRefusedUnread) {
    class Zeros final : public std::streambuf {
    protected:
        // Offers the same block again whenever it has been read, so the stream never ends. The 0
        // returned is the first character of the block, left unread as underflow requires, and
        // differs from eof.
        int_type underflow() override {
            setg(block_.data(), block_.data(), block_.data() + block_.size());
            return 0;
        }

    private:
        std::array<char, 4096> block_{};
    } zeros;
    std::istream endless(&zeros);
    std::ostringstream out;
    std::ostringstream err;
    // Called directly because RunTool takes its input as a string, which has to end.
    EXPECT_EQ(cli::RunVardelEep({"show", "-"}, endless, out, err), 1);
    EXPECT_EQ(err.str(), "vardel-eep: <stdin>: the file is larger than 1 MiB, which no "
                         "configuration file or EEPROM read-back is; it was not read\n");
}

TEST(Show, InputAtTheLimitIsRead) {
    const test::TempDir dir;
    const test::WorkingDirectory cwd(dir.Path());
    test::WriteFile(dir.Path() / "big.hex", std::string(kMaxHexTextSize, 'x'));
    EXPECT_EQ(RunTool({"show", "big.hex"}).err,
              "vardel-eep: big.hex:1: the line does not start with \":\"\n");
    test::WriteFile(dir.Path() / "big.hex", std::string(kMaxHexTextSize + 1, 'x'));
    EXPECT_EQ(RunTool({"show", "big.hex"}).err,
              "vardel-eep: big.hex: the file is larger than 1 MiB, which no configuration file "
              "or EEPROM read-back is; it was not read\n");
}

TEST(Show, StandardInputIsNamedInMessages) {
    const auto result = RunTool({"show", "-"}, "garbage\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "vardel-eep: <stdin>:1: the line does not start with \":\"\n");
}

TEST(Show, UsageErrors) {
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"show"},
                                                      {"show", "a.hex", "b.hex"},
                                                      {"show", "--xml", "a"},
                                                      {},
                                                      {"list"}}) {
        const auto result = RunTool(arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.err.starts_with("vardel-eep: ")) << result.err;
        // Exactly one line end: the message is a single line, without the help text behind it.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string message; // the whole of standard error
};

class UsageMessage : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageMessage, SaysWhatIsWrong) {
    const auto result = RunTool(GetParam().arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, GetParam().message);
}

// A near miss gets a suggestion ('mak', --drvier), while 'list' resembles no command and gets just
// the list. Repeating an option is refused even for a flag like --json, where the second one would
// change nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, UsageMessage,
    testing::Values(
        UsageCase{"NoCommand",
                  {},
                  "vardel-eep: give a command: make, show, write, batch, read, restore, backups or "
                  "ports (see 'vardel-eep "
                  "--help')\n"},
        UsageCase{
            "MisspeltCommand",
            {"mak"},
            "vardel-eep: 'mak' is no command; did you mean 'make'? The commands are make, "
            "show, write, batch, read, restore, backups and ports (see 'vardel-eep --help')\n"},
        UsageCase{
            "UnknownCommand",
            {"list"},
            "vardel-eep: 'list' is no command. The commands are make, show, write, batch, read, "
            "restore, backups and ports (see 'vardel-eep --help')\n"},
        UsageCase{"MisspeltOption",
                  {"make", "--drvier", "stp"},
                  "vardel-eep: there is no option --drvier; did you mean --driver? (see "
                  "'vardel-eep make --help')\n"},
        UsageCase{"RepeatedOption",
                  {"make", "--x-angle", "1", "--x-angle", "2"},
                  "vardel-eep: --x-angle is given more than once; give it once (see 'vardel-eep "
                  "make --help')\n"},
        UsageCase{"RepeatedFlag",
                  {"show", "--json", "--json", "a.hex"},
                  "vardel-eep: --json is given more than once; give it once (see 'vardel-eep show "
                  "--help')\n"}),
    test::CaseName());

TEST(VardelEep, MakeHelpNamesTheEntriesAndShowsDefaultsAsTyped) {
    const std::string help = RunTool({"make", "--help"}).out;
    // The help has one space before the bracket, while show prints the entry's own name with its
    // padding, "bipolar    [L298]".
    EXPECT_NE(help.find("--driver TEXT=bipolar [L298]"), std::string::npos) << help;
    EXPECT_NE(help.find("motor driver: \"bipolar [L298]\", \"unipolar [ULN2803]\", \"STP/DIR "
                        "[A4988]\" or \"STP/DIR + PWM\""),
              std::string::npos)
        << help;
    EXPECT_NE(help.find("\"8 bit\" or \"16 bit\""), std::string::npos) << help;
    // The space at the end makes sure that the default stops there.
    EXPECT_NE(help.find("-o,--output FILE=config.eep "), std::string::npos) << help;
    EXPECT_EQ(help.find("FILE:FILE"), std::string::npos) << help;
}

TEST(VardelEep, HelpAndVersionSucceedOnStandardOutput) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"make", "--help"}, {"show", "--help"}}) {
        const auto result = RunTool(arguments);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_NE(result.out.find("Usage: vardel-eep"), std::string::npos) << result.out;
        EXPECT_EQ(result.err, "");
    }
    EXPECT_NE(RunTool({"make", "--help"}).out.find("--x-acceleration N=100"), std::string::npos);
    EXPECT_EQ(RunTool({"--version"}).out, "vardel-eep 1.0.0.0\n");
}

// Settings made on the command line come back from the file they made.
struct RoundTripCase {
    const char* name;
    // List entries may be shortened and typed in either case: "uni" is enough for the unipolar
    // driver and "y" for "Y axis first".
    std::vector<std::string> options;
    // In these braces each inner pair begins with a string, which makes nlohmann::json build an
    // object and not an array.
    nlohmann::json expected; // the fields of `show --json` that the options decide
};

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, MakeThenShow) {
    std::vector<std::string> make{"make", "-o", "-"};
    make.insert(make.end(), GetParam().options.begin(), GetParam().options.end());
    const auto made = RunTool(make);
    // Stops here on failure, as show would otherwise complain about a missing file text and hide
    // the cause.
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const auto shown = RunTool({"show", "--json", "-"}, made.out);
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    const auto json = nlohmann::json::parse(shown.out);
    // Compares just the keys a case lists, so a case can leave out what its options do not decide.
    for (const auto& [key, value] : GetParam().expected.items()) {
        EXPECT_EQ(json.at(key), value) << key;
    }
}

// Steps are the full steps of a turn, times the mode, times the turns. EveryField, X: 360 / 7.5 =
// 48, times 8 is 384, times 2.25 turns is 864 (0360). Its flags 09 are driver 1 plus homing 2
// shifted by two bits, with bit 7 clear for 8 bit. LargestStepCount: 1365 turns of 48 are 65520,
// and 113 degrees add 15, which reaches 65535, the most two bytes hold. ClampedValues shows that
// 221 comes back as 220 and is no usage error.
INSTANTIATE_TEST_SUITE_P(
    Table, RoundTrip,
    testing::Values(RoundTripCase{"Defaults",
                                  {},
                                  {{"marker", 1},
                                   {"driver", {{"code", 0}, {"name", "bipolar    [L298]"}}},
                                   {"homing", {{"code", 0}, {"name", "simultaneous"}}},
                                   {"resolution", 16},
                                   {"x", {{"steps", 400}, {"acceleration", 100}}},
                                   {"y", {{"steps", 400}, {"acceleration", 100}}}}},
                    RoundTripCase{"EveryField",
                                  {"--driver",         "uni", "--homing",         "y",
                                   "--resolution",     "8",   "--x-full-step",    "7.5",
                                   "--x-mode",         "1/8", "--x-revolutions",  "2",
                                   "--x-angle",        "90",  "--x-acceleration", "0",
                                   "--y-full-step",    "18",  "--y-mode",         "1/16",
                                   "--y-revolutions",  "1",   "--y-angle",        "0",
                                   "--y-acceleration", "220"},
                                  {{"driver", {{"code", 1}, {"name", "unipolar  [ULN2803]"}}},
                                   {"homing", {{"code", 2}, {"name", "Y axis first"}}},
                                   {"resolution", 8},
                                   {"x", {{"steps", 864}, {"acceleration", 0}}},
                                   {"y", {{"steps", 320}, {"acceleration", 220}}},
                                   {"bytes", "0103600140FF2309"}}},
                    RoundTripCase{"LargestStepCount",
                                  {"--x-full-step", "7.5", "--x-mode", "full", "--x-revolutions",
                                   "1365", "--x-angle", "113", "--driver", "STP/DIR +"},
                                  {{"driver", {{"code", 3}, {"name", "STP/DIR + PWM"}}},
                                   {"x", {{"steps", 65535}, {"acceleration", 100}}}}},
                    RoundTripCase{"ClampedValues",
                                  {"--y-angle", "9999", "--y-acceleration", "221"},
                                  {{"y", {{"steps", 400}, {"acceleration", 220}}}}}),
    test::CaseName());

} // namespace
} // namespace vardel
