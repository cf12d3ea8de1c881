// vardel-eep batch against simulated boards plugged in one after another on one fixed path: a link
// in the test's folder, standing for /dev/serial/by-path/..., made when a board is plugged in and
// removed when it is unplugged; or, where no port comes and goes, boards armed by Enter on a
// terminal or by their chip's signature. After every case each board's EEPROM (and flash, which
// the board process checks itself) is what the run says it did to it.
#include "BoardProcess.h"
#include "BoardTool.h"
#include "TerminalRun.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace vardel {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using test::BoardProcess;
using test::ProgramResult;
using TBootLoader = BoardProcess::TBootLoader;
using namespace test::board;

constexpr std::array<std::uint8_t, 8> kInitialImage{0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x80};

// What the operator does in a run: the boards to plug in, in order, and when.
struct Operator {
    std::vector<TBootLoader> boards;
    bool unplugAfterEach = true;            // else the first board is left plugged in
    std::optional<milliseconds> ctrlCAfter; // after the last board is plugged in
};

// The run's ending, and what was plugged in.
struct RunEnd {
    ProgramResult result;
    std::vector<BoardProcess::Eeprom> eeproms; // of each board plugged in, after the run
    std::vector<nlohmann::json> log;
};

class Batch : public Board {
protected:
    const fs::path link = dir.Path() / "by-path" / "pci-0000:00:14.0-usb-0:2:1.0-port0";
    const fs::path log = dir.Path() / "run.jsonl";

    // Runs vardel-eep batch with `arguments` (the port and log added) as the operator does;
    // boards are plugged in 300 ms after the last is gone, unplugged once its line is printed.
    RunEnd Run(const std::vector<std::string>& arguments, const Operator& op,
               const std::string& logArgument = "") {
        fs::create_directories(link.parent_path());
        std::vector<std::unique_ptr<BoardProcess>> plugged;
        const fs::path pidFile = dir.Path() / "pid";
        // The shell passes its own process on to vardel-eep, so its pid is the tool's.
        std::vector<std::string> argv{"/bin/sh", "-c",
                                      "echo $$ >'" + pidFile.string() + R"('; exec "$0" "$@")",
                                      VARDEL_EEP, "batch"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        for (const std::string& word :
             {std::string("--port"), link.string(), std::string("--log"),
              logArgument.empty() ? log.string() : logArgument, std::string("--settle"),
              std::string("200"), std::string("--programmer"), std::string("arduino"),
              std::string("--part"), std::string("m328p"), std::string("--baud"),
              std::string("57600")}) {
            argv.push_back(word);
        }
        std::string out;
        std::size_t linesSeen = 0;
        std::optional<milliseconds> unpluggedAt = milliseconds(0);
        std::optional<milliseconds> lastPlugged;
        bool interrupted = false;
        const auto plugNext = [&](milliseconds now) {
            plugged.push_back(std::make_unique<BoardProcess>(dir.Path(), test::PatternEeprom(),
                                                             op.boards[plugged.size()]));
            fs::create_symlink(plugged.back()->Port(), link);
            unpluggedAt.reset();
            lastPlugged = now;
        };
        ProgramResult result;
        const TProcessOutcome outcome = RunProcess(
            argv.front(), {argv.begin() + 1, argv.end()},
            [&](const TProcessPieces& pieces, TProcessInput& input) {
                input.Close();
                out += pieces.Output;
                result.err += pieces.Errors;
                const auto lines =
                    static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n'));
                if (lines > linesSeen && !unpluggedAt && (op.unplugAfterEach || lines > 1)) {
                    fs::remove(link);
                    unpluggedAt = pieces.Elapsed;
                }
                linesSeen = lines;
                if (unpluggedAt && plugged.size() < op.boards.size() &&
                    pieces.Elapsed - *unpluggedAt > milliseconds(300)) {
                    plugNext(pieces.Elapsed);
                }
                if (op.ctrlCAfter && !interrupted && plugged.size() == op.boards.size() &&
                    pieces.Elapsed - *lastPlugged > *op.ctrlCAfter) {
                    std::ifstream pid(pidFile);
                    int number = 0;
                    pid >> number;
                    interrupted = number > 0 && ::kill(number, SIGINT) == 0;
                }
                return pieces.Elapsed < std::chrono::seconds(90);
            });
        result.ended = outcome.End == TProcessOutcome::TEnd::Exited;
        result.exitCode = outcome.ExitCode;
        result.out = outcome.Output;
        RunEnd end{result, {}, {}};
        for (const auto& board : plugged) {
            end.eeproms.push_back(board->Stop());
        }
        std::ifstream lines(log);
        for (std::string line; std::getline(lines, line);) {
            end.log.push_back(nlohmann::json::parse(line));
        }
        return end;
    }
};

TEST_F(Batch, BoardsPluggedInOneAfterAnotherAreEachWrittenAndLogged) {
    const RunEnd end =
        Run({"--count", "3"},
            {{TBootLoader::AtmegaBoot, TBootLoader::AtmegaBoot, TBootLoader::AtmegaBoot},
             true,
             std::nullopt});
    ASSERT_TRUE(end.result.ended);
    EXPECT_EQ(end.result.exitCode, 0) << end.result.err;
    ASSERT_EQ(end.eeproms.size(), 3U);
    ASSERT_EQ(end.log.size(), 3U) << end.result.err;
    const auto kept = FilesIn(backups);
    ASSERT_EQ(kept.size(), 3U);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("board " + std::to_string(i + 1));
        EXPECT_EQ(end.eeproms[static_cast<std::size_t>(i)],
                  Written(test::PatternEeprom(), {kInitialImage.begin(), kInitialImage.end()}));
        const nlohmann::json& record = end.log[static_cast<std::size_t>(i)];
        EXPECT_EQ(record["sequence"], i + 1);
        EXPECT_EQ(record["result"], "written");
        EXPECT_EQ(record["port"], link.string());
        EXPECT_EQ(record["programmer"], "arduino");
        EXPECT_EQ(record["boot_loader"], "hardware version 2, firmware version 1.16");
        EXPECT_EQ(record["before"], "030A11181F262D34");
        EXPECT_EQ(record["image"], "01019001909B9B80");
        const std::string backup = record["backup"];
        EXPECT_NE(backup.find("_board" + std::to_string(i + 1) + ".eep"), std::string::npos);
        EXPECT_EQ(HexBytes(backup), Bytes(test::PatternEeprom()));
        EXPECT_NE(end.result.out.find("board " + std::to_string(i + 1) +
                                      ": written 01019001909B9B80 in "),
                  std::string::npos);
    }
    EXPECT_NE(end.result.out.find("3 boards written, 0 failed; log: " + log.string()),
              std::string::npos)
        << end.result.out;
}

TEST_F(Batch, RefusedBoardStopsTheRunWithNoOneThereAndTheNextRowWaits) {
    test::WriteFile(dir.Path() / "boards.csv", "x-revolutions\n1\n2\n3\n");
    const RunEnd end =
        Run({"--boards", (dir.Path() / "boards.csv").string()},
            {{TBootLoader::AtmegaBoot, TBootLoader::Optiboot, TBootLoader::AtmegaBoot},
             true,
             std::nullopt});
    ASSERT_TRUE(end.result.ended);
    EXPECT_EQ(end.result.exitCode, 1);
    ASSERT_EQ(end.eeproms.size(), 2U) << "no board after the refused one";
    // Row 1: two turns, 800 half steps (0x0320); row 2 never written.
    EXPECT_EQ(end.eeproms[0],
              Written(test::PatternEeprom(), {0x01, 0x03, 0x20, 0x01, 0x90, 0x9B, 0x9B, 0x80}));
    EXPECT_EQ(end.eeproms[1], test::PatternEeprom());
    ASSERT_EQ(end.log.size(), 2U);
    EXPECT_EQ(end.log[1]["result"], "refused");
    EXPECT_EQ(end.log[1]["boot_loader"], "hardware version 3, firmware version 4.4");
    EXPECT_EQ(end.log[1]["image"], "0104B001909B9B80");
    EXPECT_NE(end.result.out.find("board 2 refused: "), std::string::npos) << end.result.out;
    EXPECT_NE(end.result.out.find("2 rows left (the next is row 2)"), std::string::npos)
        << end.result.out;
}

TEST_F(Batch, ABoardLeftPluggedInIsNeverWrittenTwice) {
    Operator op{{TBootLoader::AtmegaBoot}, false, milliseconds(4000)};
    const RunEnd end = Run({"--count", "2"}, op);
    ASSERT_TRUE(end.result.ended);
    EXPECT_EQ(end.result.exitCode, 0) << "stopped between boards: " << end.result.err;
    ASSERT_EQ(end.log.size(), 1U);
    EXPECT_EQ(FilesIn(backups).size(), 1U);
    EXPECT_NE(end.result.err.find("Unplug board 1"), std::string::npos) << end.result.err;
    EXPECT_EQ(end.eeproms.at(0),
              Written(test::PatternEeprom(), {kInitialImage.begin(), kInitialImage.end()}));
}

TEST_F(Batch, ABadRowRefusesTheRunBeforeAnyBoard) {
    test::WriteFile(dir.Path() / "boards.csv", "x-angle,y-mode\n10,1/4\n20,eighth\n");
    BoardProcess board(dir.Path(), test::PatternEeprom());
    fs::create_directories(link.parent_path());
    fs::create_symlink(board.Port(), link);
    const auto refused = Tool(
        Joined({"batch", "--boards", (dir.Path() / "boards.csv").string(), "--log", log.string()},
               Connection(link.string())));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err.substr(0, refused.err.find(": --y-mode")),
              "vardel-eep: row 2 (line 3), column y-mode")
        << refused.err;
    EXPECT_FALSE(fs::exists(log));
    EXPECT_EQ(board.Stop(), test::PatternEeprom());
}

TEST_F(Batch, ALogThatCannotBeWrittenEndsTheRunBeforeTheNextBoard) {
    const RunEnd end = Run({"--count", "2"},
                           {{TBootLoader::AtmegaBoot, TBootLoader::AtmegaBoot}, true, std::nullopt},
                           "/proc/version");
    ASSERT_TRUE(end.result.ended);
    EXPECT_EQ(end.result.exitCode, 1);
    EXPECT_NE(end.result.err.find("the run's log cannot be written (/proc/version: "),
              std::string::npos)
        << end.result.err;
    ASSERT_EQ(end.eeproms.size(), 1U) << "no board after the log failed";
    EXPECT_EQ(end.eeproms[0],
              Written(test::PatternEeprom(), {kInitialImage.begin(), kInitialImage.end()}));
}

// Ctrl-C while the second board is being connected to: that board gets a write's stop (nothing
// written before the write has begun, the write let finish after), and is logged as it ended.
TEST_F(Batch, CtrlCInTheMiddleEndsCleanly) {
    Operator op{{TBootLoader::AtmegaBoot, TBootLoader::AtmegaBoot}, true, milliseconds(500)};
    const RunEnd end = Run({"--count", "3"}, op);
    ASSERT_TRUE(end.result.ended);
    ASSERT_EQ(end.eeproms.size(), 2U);
    ASSERT_EQ(end.log.size(), 2U) << end.result.err;
    EXPECT_EQ(end.log[0]["result"], "written");
    const bool stopped = end.log[1]["result"] == "stopped";
    EXPECT_TRUE(stopped || end.log[1]["result"] == "written") << end.log[1];
    EXPECT_EQ(end.result.exitCode, stopped ? 1 : 0);
    const auto written =
        Written(test::PatternEeprom(), {kInitialImage.begin(), kInitialImage.end()});
    EXPECT_EQ(end.eeproms[0], written);
    EXPECT_EQ(end.eeproms[1], stopped ? test::PatternEeprom() : written);
}

// The images of rows 1 and 2 of a table "x-revolutions\n1\n2\n...": 800 (0x0320) and 1200
// (0x04B0) half steps.
std::vector<std::uint8_t> RowImage(int row) {
    return {0x01,
            static_cast<std::uint8_t>(row == 1 ? 0x03 : 0x04),
            static_cast<std::uint8_t>(row == 1 ? 0x20 : 0xB0),
            0x01,
            0x90,
            0x9B,
            0x9B,
            0x80};
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        constexpr std::string_view kDigits = "0123456789ABCDEF";
        text += kDigits[byte >> 4U];
        text += kDigits[byte & 0xFU];
    }
    return text;
}

std::vector<nlohmann::json> LogLines(const fs::path& log) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

// Boards behind one place that stays (a fixed adapter): the link is turned to the next board,
// never removed. Each Enter on the terminal arms one board; after a refused board the next Enter
// arms the next; a board no Enter armed is not written, and Ctrl-C at the prompt ends the run.
TEST_F(Batch, EnterOnTheTerminalArmsEachBoardWhereThePortStays) {
    fs::create_directories(link.parent_path());
    test::WriteFile(dir.Path() / "boards.csv", "x-revolutions\n1\n2\n3\n");
    std::vector<std::unique_ptr<BoardProcess>> boards;
    const auto putOn = [&](TBootLoader bootLoader) {
        boards.push_back(
            std::make_unique<BoardProcess>(dir.Path(), test::PatternEeprom(), bootLoader));
        const fs::path next = link.string() + ".next";
        fs::create_symlink(boards.back()->Port(), next);
        fs::rename(next, link);
    };
    putOn(TBootLoader::AtmegaBoot);
    test::TerminalRun tool({VARDEL_EEP, "batch", "--arm", "enter", "--boards",
                            (dir.Path() / "boards.csv").string(), "--port", link.string(), "--log",
                            log.string(), "--programmer", "arduino", "--part", "m328p", "--baud",
                            "57600", "-q"});
    const std::string prompt = ": put it on, then press Enter (Ctrl-C ends the run)";
    ASSERT_TRUE(tool.WaitFor("Waiting for board 1 on " + link.string() + prompt)) << tool.Shown();
    tool.Type("\n");
    ASSERT_TRUE(tool.WaitFor("board 1: written " + Hex(RowImage(1)))) << tool.Shown();
    ASSERT_TRUE(tool.WaitFor("Waiting for board 2 on " + link.string() + prompt)) << tool.Shown();
    putOn(TBootLoader::Optiboot);
    tool.Type("\n");
    ASSERT_TRUE(tool.WaitFor("board 2 refused: ")) << tool.Shown();
    ASSERT_TRUE(tool.WaitFor("board 2 refused: take it off, put the next board on and press "
                             "Enter to write it, Ctrl-C to end"))
        << tool.Shown();
    putOn(TBootLoader::AtmegaBoot);
    tool.Type("\n");
    ASSERT_TRUE(tool.WaitFor("board 3: written " + Hex(RowImage(2)))) << tool.Shown();
    ASSERT_TRUE(tool.WaitFor("Waiting for board 4 on " + link.string() + prompt)) << tool.Shown();
    // The board stays on; a while with no Enter writes nothing, and Ctrl-C ends the run.
    EXPECT_FALSE(tool.WaitFor("board 4", milliseconds(1500))) << tool.Shown();
    tool.Type("\x03");
    EXPECT_EQ(tool.Wait(), 0) << tool.Shown();
    EXPECT_NE(tool.Shown().find("2 boards written, 1 failed, 1 rows left (the next is row 3)"),
              std::string::npos)
        << tool.Shown();
    ASSERT_EQ(boards.size(), 3U);
    EXPECT_EQ(boards[0]->Stop(), Written(test::PatternEeprom(), RowImage(1)));
    EXPECT_EQ(boards[1]->Stop(), test::PatternEeprom());
    EXPECT_EQ(boards[2]->Stop(), Written(test::PatternEeprom(), RowImage(2)));
    const std::vector<nlohmann::json> lines = LogLines(log);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0]["result"], "written");
    EXPECT_EQ(lines[1]["result"], "refused");
    EXPECT_EQ(lines[2]["result"], "written");
    EXPECT_EQ(lines[2]["sequence"], 3);
    EXPECT_EQ(lines[2]["image"], Hex(RowImage(2)));
}

// One board on an ISP programmer's place, its chip's signature asked through a stand-in avrdude
// that answers 00 00 00 (no chip), the part's (written), the part's again (still on: not written),
// FF FF FF (taken off) and the part's (put on again: written). Each ask writes nothing.
TEST_F(Batch, TheChipsSignatureArmsOnceEachTimeABoardIsPutOn) {
    BoardProcess board(dir.Path(), test::PatternEeprom());
    test::WriteFile(dir.Path() / "boards.csv", "x-revolutions\n1\n2\n");
    const fs::path answers = dir.Path() / "answers";
    const fs::path asks = dir.Path() / "asks";
    test::WriteFile(answers, "00\npart\npart\nff\npart\n");
    const auto run = Tool(
        {"batch", "--arm", "signature", "--boards", (dir.Path() / "boards.csv").string(), "--port",
         board.Port(), "--log", log.string(), "--programmer", "arduino", "--part", "m328p",
         "--baud", "57600", "--avrdude", VARDEL_ISP_STAND_IN},
        {"/usr/bin/env", std::string("VARDEL_STAND_IN_AVRDUDE=") + VARDEL_AVRDUDE,
         "VARDEL_STAND_IN_ANSWERS=" + answers.string(), "VARDEL_STAND_IN_LOG=" + asks.string()});
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("Take board 1 off the programmer"), std::string::npos) << run.err;
    const std::vector<nlohmann::json> lines = LogLines(log);
    ASSERT_EQ(lines.size(), 2U) << run.err;
    EXPECT_EQ(lines[0]["result"], "written");
    EXPECT_EQ(lines[1]["result"], "written");
    EXPECT_EQ(lines[1]["sequence"], 2);
    EXPECT_EQ(lines[1]["before"], Hex(RowImage(1))) << "the same board, written once before";
    EXPECT_EQ(board.Stop(), Written(test::PatternEeprom(), RowImage(2)));
    std::ifstream asked(asks);
    std::vector<std::string> arguments;
    for (std::string line; std::getline(asked, line);) {
        arguments.push_back(" " + line + " ");
    }
    // One ask per answer: the second "part" armed nothing.
    ASSERT_EQ(arguments.size(), 5U) << run.err;
    for (const std::string& words : arguments) {
        EXPECT_NE(words.find(" -x attempts=1 -n "), std::string::npos) << words;
        EXPECT_EQ(words.find(" -U "), std::string::npos) << words;
        EXPECT_EQ(words.find(" -e "), std::string::npos) << words;
        EXPECT_EQ(words.find(" -t "), std::string::npos) << words;
    }
}

} // namespace
} // namespace vardel
