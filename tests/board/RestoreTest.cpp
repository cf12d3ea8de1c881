// vardel-eep restore and backups on the simulated board: a backup puts addresses 0 to 7 back
// exactly as they were, whatever they held, leaves what the firmware wrote since unless told
// otherwise, and is refused for another part; the lists say what each backup holds.
#include "BoardTool.h"
#include "config/HexWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vardel {
namespace {

namespace fs = std::filesystem;
using test::BoardProcess;
using namespace test::board;

std::vector<std::uint8_t> SixteenthSteps() {
    return {0x01, 0x0C, 0x80, 0x01, 0x90, 0x9B, 0x9B, 0x80};
}

std::vector<std::string> Restore(const fs::path& backup, const BoardProcess& board) {
    return Joined({"restore", backup.string()}, Connection(board));
}

TEST_F(Board, RestorePutsTheBoardBackAsItWas) {
    BoardProcess board(dir.Path(), ConfiguredEeprom());
    const auto written = Tool(Joined({"write", "--x-mode", "1/16"}, Connection(board)));
    ASSERT_EQ(written.exitCode, 0) << written.err;
    const fs::path backup = BackupNamed(written.err);
    const auto restored = Tool(Restore(backup, board));
    EXPECT_EQ(restored.exitCode, 0) << restored.err;
    EXPECT_EQ(restored.out, kInitialShown);
    // The restore kept a backup of its own, of the board as the write left it.
    const fs::path second = BackupNamed(restored.err);
    EXPECT_NE(second, backup);
    EXPECT_EQ(HexBytes(second), Bytes(Written(ConfiguredEeprom(), SixteenthSteps())));
    EXPECT_EQ(board.Stop(), ConfiguredEeprom());
}

// A new board reads all FF, which is no configuration: only restore puts that back.
TEST_F(Board, TheFirstWriteToANewBoardIsUndone) {
    BoardProcess::Eeprom erased{};
    erased.fill(0xFF);
    BoardProcess board(dir.Path(), erased);
    const auto written = Tool(Joined({"write"}, Connection(board)));
    ASSERT_EQ(written.exitCode, 0) << written.err;
    const fs::path backup = BackupNamed(written.err);
    EXPECT_EQ(Tool(Joined({"write", backup.string()}, Connection(board))).exitCode, 1);
    const auto restored = Tool(Restore(backup, board));
    EXPECT_EQ(restored.exitCode, 0) << restored.err;
    EXPECT_EQ(restored.out, "Addresses 0 to 7 hold FFFFFFFFFFFFFFFF: erased, no configuration, "
                            "as the backup does\n");
    EXPECT_EQ(board.Stop(), erased);
}

// What the firmware wrote into its part of the EEPROM after the backup stays, unless every
// address is asked for.
TEST_F(Board, WhatTheFirmwareWroteSinceIsLeftUnlessTheWholeIsAsked) {
    fs::path backup;
    BoardProcess::Eeprom since = Written(test::PatternEeprom(), SixteenthSteps());
    {
        BoardProcess board(dir.Path(), test::PatternEeprom());
        const auto written = Tool(Joined({"write", "--x-mode", "1/16"}, Connection(board)));
        ASSERT_EQ(written.exitCode, 0) << written.err;
        backup = BackupNamed(written.err);
        ASSERT_EQ(board.Stop(), since);
    }
    since[20] = 0x5A;
    since[21] = 0x5B;
    BoardProcess board(dir.Path(), since);
    const auto restored = Tool(Restore(backup, board));
    EXPECT_EQ(restored.exitCode, 0) << restored.err;
    EXPECT_NE(restored.err.find("EEPROM addresses 20 to 21 hold other bytes now than in the "
                                "backup (the firmware wrote them since) and are left as they are; "
                                "with --whole they are put back too"),
              std::string::npos)
        << restored.err;
    const auto whole = Tool(Joined(Restore(backup, board), {"--whole"}));
    EXPECT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(whole.err.find("left as they are"), std::string::npos) << whole.err;
    EXPECT_EQ(board.Stop(), test::PatternEeprom());
}

TEST_F(Board, ABackupOfAnotherPartIsRefusedUntouched) {
    const fs::path backup = dir.Path() / "other-part.eep";
    const std::vector<std::uint8_t> smaller(512, 0xFF);
    test::WriteFile(backup, IntelHexText(smaller));
    BoardProcess board(dir.Path(), test::PatternEeprom());
    const auto restored = Tool(Restore(backup, board));
    EXPECT_EQ(restored.exitCode, 1);
    EXPECT_NE(restored.err.find("holds 512 bytes of EEPROM, the part m328p (ATmega328P) has 1024: "
                                "it is of another part"),
              std::string::npos)
        << restored.err;
    EXPECT_TRUE(FilesIn(backups).empty());
    EXPECT_EQ(board.Stop(), test::PatternEeprom());
}

TEST_F(Board, BackupsAreListedWithWhatTheyHold) {
    BoardProcess board(dir.Path(), test::PatternEeprom());
    ASSERT_EQ(Tool(Joined({"write"}, Connection(board))).exitCode, 0);
    ASSERT_EQ(Tool(Joined({"write", "--x-mode", "1/16"}, Connection(board))).exitCode, 0);
    const auto listed = Tool({"backups", "--json"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    // Oldest first: the pattern (no configuration), then the first write's configuration.
    const auto first = listed.out.find(R"("holds":"other","bytes":"030A11181F262D34")");
    const auto second = listed.out.find(R"("holds":"configuration","bytes":"01019001909B9B80")");
    EXPECT_NE(first, std::string::npos) << listed.out;
    EXPECT_NE(second, std::string::npos) << listed.out;
    EXPECT_LT(first, second) << listed.out;
    EXPECT_NE(listed.out.find(R"("part":"m328p")"), std::string::npos) << listed.out;
    const auto text = Tool({"backups"});
    EXPECT_NE(text.out.find("\tm328p\t"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("1024 bytes, 0 to 7: 01019001909B9B80, a configuration (X 400 steps, "
                            "Y 400 steps)"),
              std::string::npos)
        << text.out;
    board.Stop();
}

} // namespace
} // namespace vardel
