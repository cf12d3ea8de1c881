// What keeps the board safe whatever the user calls the programmer and whatever happens to the
// tool: avrdude's own resolution of the name, a programmer that cannot write EEPROM, a crash of
// avrdude, and the tool killed or stopped at any moment of a write.
#include "BoardTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace vardel {
namespace {

namespace fs = std::filesystem;
using test::BoardProcess;
using TBootLoader = BoardProcess::TBootLoader;
using namespace test::board;

// avrdude takes a programmer's name in any case, and from the user's own ~/.avrduderc too: each
// reaches Optiboot as "arduino" does, and is refused before any memory is touched.
class ProgrammerName : public Board, public testing::WithParamInterface<const char*> {};

TEST_P(ProgrammerName, IsTakenAsAvrdudeResolvesIt) {
    const fs::path home = dir.Path() / "home";
    fs::create_directories(home);
    test::WriteFile(home / ".avrduderc", "programmer parent \"arduino\"\n  id = \"uno\";\n;\n");
    const EnvironmentVariable userHome("HOME", home.string());
    const EnvironmentVariable userConfig("XDG_CONFIG_HOME", std::nullopt);
    for (const auto bootLoader : {TBootLoader::Optiboot, TBootLoader::AtmegaBoot}) {
        BoardProcess board(dir.Path(), test::PatternEeprom(), bootLoader);
        const auto written = Tool(Joined({"write"}, Through(GetParam(), board)));
        if (bootLoader == TBootLoader::Optiboot) {
            EXPECT_EQ(written.exitCode, 1);
            EXPECT_NE(written.err.find("is Optiboot 4.4"), std::string::npos) << written.err;
            const auto read = Tool(Joined({"read"}, Through(GetParam(), board)));
            EXPECT_EQ(read.exitCode, 1) << read.out;
            EXPECT_NE(read.err.find("is Optiboot 4.4"), std::string::npos) << read.err;
            EXPECT_EQ(board.Stop(), test::PatternEeprom());
        } else {
            EXPECT_EQ(written.exitCode, 0) << written.err;
            EXPECT_EQ(board.Stop(), ConfiguredEeprom());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Names, ProgrammerName, testing::Values("Arduino", "ARDUINO", "uno"),
                         [](const auto& row) { return std::string(row.param); });

TEST_F(Board, TheMib510WritesNoEeprom) {
    BoardProcess board(dir.Path(), test::PatternEeprom());
    const auto written = Tool(Joined({"write"}, Through("mib510", board)));
    EXPECT_EQ(written.exitCode, 1);
    EXPECT_NE(written.err.find("avrdude cannot write EEPROM through the mib510"), std::string::npos)
        << written.err;
    EXPECT_TRUE(FilesIn(backups).empty());
    EXPECT_EQ(board.Stop(), test::PatternEeprom());
}

// An avrdude that ends by a fault after it wrote: named as a crash, with where the backup is.
TEST_F(Board, ACrashOfAvrdudeIsNamed) {
    const fs::path avrdude = dir.Path() / "crashing-avrdude";
    test::WriteFile(avrdude, std::string("#!/bin/sh\n") + VARDEL_AVRDUDE +
                                 " \"$@\"\ncase \" $* \" in *\" -t \"*) kill -SEGV $$ ;; esac\n");
    fs::permissions(avrdude, fs::perms::owner_all);
    BoardProcess board(dir.Path(), test::PatternEeprom());
    const auto written = Tool(Joined({"write", "--avrdude", avrdude.string()}, Connection(board)));
    EXPECT_EQ(written.exitCode, 1);
    const fs::path backup = BackupNamed(written.err);
    EXPECT_NE(written.err.find("avrdude crashed (signal 11, Segmentation fault) while it wrote the "
                               "board; the board on " +
                               board.Port() +
                               " may hold part of the write; what it held before "
                               "is in the backup " +
                               backup.string()),
              std::string::npos)
        << written.err;
    EXPECT_EQ(HexBytes(backup), Bytes(test::PatternEeprom()));
    board.Stop();
}

// An avrdude that crashes when asked how it names the programmer: nothing was written, no backup.
TEST_F(Board, ACrashOfAvrdudeAtTheQuestionWritesNothing) {
    const fs::path avrdude = dir.Path() / "crashing-avrdude";
    test::WriteFile(avrdude, std::string("#!/bin/sh\ncase \" $* \" in *\"/St \"*) kill -SEGV $$ ;; "
                                         "esac\nexec ") +
                                 VARDEL_AVRDUDE + " \"$@\"\n");
    fs::permissions(avrdude, fs::perms::owner_all);
    const auto written =
        Tool(Joined({"write", "--avrdude", avrdude.string()}, Connection("/dev/ttyUSB7")));
    EXPECT_EQ(written.exitCode, 1);
    EXPECT_NE(written.err.find(avrdude.string() +
                               " crashed (signal 11, Segmentation fault); nothing was written to "
                               "the board on /dev/ttyUSB7"),
              std::string::npos)
        << written.err;
    EXPECT_TRUE(FilesIn(backups).empty());
}

// The tool killed at any moment of a write: the board is as it was, or its backup is whole on
// disk, and nothing beyond address 7 changed either way.
class KilledWrite : public Board, public testing::WithParamInterface<const char*> {};

TEST_P(KilledWrite, LeavesTheBoardUntouchedOrItsBackupWhole) {
    BoardProcess board(dir.Path(), test::PatternEeprom());
    const auto killed = Tool(Joined({"write"}, Connection(board)),
                             {"/usr/bin/timeout", "--signal=KILL", GetParam()});
    EXPECT_EQ(killed.exitCode, 137) << killed.err; // killed, not ended by itself
    const BoardProcess::Eeprom after = board.Stop();
    const std::vector<fs::path> kept = FilesIn(backups);
    ASSERT_LE(kept.size(), 1U);
    const bool untouched = after == test::PatternEeprom();
    const bool backedUp = kept.size() == 1 && fs::file_size(kept.front()) > 0 &&
                          HexBytes(kept.front()) == Bytes(test::PatternEeprom());
    EXPECT_TRUE(untouched || backedUp) << "killed after " << GetParam();
    EXPECT_TRUE(std::equal(after.begin() + 8, after.end(), test::PatternEeprom().begin() + 8));
    std::cout << "killed after " << GetParam() << ": board "
              << (untouched ? "untouched" : "written") << ", backup "
              << (backedUp       ? "whole"
                  : kept.empty() ? "none"
                                 : "empty")
              << "\n";
}

INSTANTIATE_TEST_SUITE_P(After, KilledWrite,
                         testing::Values("0.3s", "1.0s", "1.3s", "1.6s", "1.9s", "2.3s"),
                         [](const auto& row) {
                             std::string name = row.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// A backup slow to save (its file's fsync held back by strace for 2.5 s, well past the half
// second ATmegaBOOT waits when idle): the boot loader is kept talking meanwhile, and takes the
// write once the backup is on disk.
TEST_F(Board, ABackupSlowToSaveKeepsTheBootLoaderForTheWrite) {
    if (std::string(VARDEL_STRACE).empty()) {
        GTEST_SKIP() << "strace is not installed";
    }
    BoardProcess board(dir.Path(), test::PatternEeprom());
    // The first fsync of the tool's threads and children is the backup's: the image file's comes
    // after it. A sanitized build's leak check cannot run under strace's ptrace.
    const auto written = Tool(Joined({"write"}, Connection(board)),
                              {"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0", VARDEL_STRACE, "-f",
                               "--seccomp-bpf", "-o", "/dev/null", "-e", "trace=fsync", "-e",
                               "inject=fsync:delay_exit=2500000:when=1"});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    EXPECT_GE(written.elapsed, std::chrono::milliseconds(2500)) << "the save was held back";
    EXPECT_EQ(HexBytes(BackupNamed(written.err)), Bytes(test::PatternEeprom()));
    EXPECT_EQ(board.Stop(), ConfiguredEeprom());
}

// Ctrl-C before the write has begun ends avrdude, and nothing is written. The terminal's Ctrl-C
// reaches the tool alone (avrdude runs in a process group of its own); it comes here as the
// board's session starts, while avrdude asks the boot loader.
TEST_F(Board, ACtrlCBeforeTheWriteWritesNothing) {
    const fs::path avrdude = dir.Path() / "interrupted-avrdude";
    test::WriteFile(avrdude,
                    std::string("#!/bin/sh\ncase \" $* \" in *\" -t \"*) kill -INT $PPID ;; "
                                "esac\nexec ") +
                        VARDEL_AVRDUDE + " \"$@\"\n");
    fs::permissions(avrdude, fs::perms::owner_all);
    BoardProcess board(dir.Path(), test::PatternEeprom());
    const auto stopped = Tool(Joined({"write", "--avrdude", avrdude.string()}, Connection(board)));
    EXPECT_EQ(stopped.exitCode, 1);
    EXPECT_NE(stopped.err.find("stopped by the user; nothing was written to the board on " +
                               board.Port()),
              std::string::npos)
        << stopped.err;
    EXPECT_EQ(board.Stop(), test::PatternEeprom());
}

} // namespace
} // namespace vardel
