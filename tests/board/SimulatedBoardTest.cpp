// The simulated boards themselves, as the board tests take them, through Debian's avrdude: a board
// whose boot loader's wait is over runs its firmware, which does not answer the programmer, until
// a program opens its port anew, as the DTR pulse of a real board's USB adapter resets it; and the
// Arduino Mega's boot loader answers as the STK500v2 programmer it speaks for.
#include "BoardProcess.h"
#include "ProgramRun.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace vardel {
namespace {

using test::BoardProcess;
using TBootLoader = BoardProcess::TBootLoader;

std::vector<std::string> Joined(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// avrdude at the board, as its boot loader is reached, with `more` after the connection.
test::ProgramResult Avrdude(const BoardProcess& board, const std::vector<std::string>& more) {
    return test::RunProgram(Joined({VARDEL_AVRDUDE, "-c", board.Programmer(), "-p", board.Part(),
                                    "-P", board.Port(), "-b", board.Baud()},
                                   more));
}

// The board's port held open, as a terminal program holds it: its open resets the board, and
// another program's open meanwhile does not.
class HeldPort {
public:
    explicit HeldPort(const std::string& port)
        : fd_(::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;
    HeldPort(HeldPort&&) = delete;
    HeldPort& operator=(HeldPort&&) = delete;
    ~HeldPort() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_;
};

struct IdleCase {
    const char* name;
    TBootLoader bootLoader;
    // Whether avrdude is let find the board silent: through wiring it gives up only after some
    // 30 s, and a board whose firmware runs drops what comes in whatever its chip.
    bool askedWhileIdle;
    std::string firstBytes; // what a read of the EEPROM shows first, as avrdude's -U
};

class IdleBoard : public testing::TestWithParam<IdleCase> {
protected:
    test::TempDir dir;
};

TEST_P(IdleBoard, AnswersAgainOnlyOnceItsPortIsOpenedAnew) {
    const std::vector<std::uint8_t> pattern =
        test::PatternEeprom(BoardProcess::EepromSize(GetParam().bootLoader));
    BoardProcess board(dir.Path(), pattern, GetParam().bootLoader);
    const std::vector<std::string> read{"-U", "eeprom:r:-:h"};
    {
        const HeldPort held(board.Port());
        ASSERT_TRUE(held.IsOpen());
        board.WaitForFirmware(1);
        if (GetParam().askedWhileIdle) {
            const auto silent = Avrdude(board, Joined({"-x", "attempts=1"}, read));
            EXPECT_TRUE(silent.ended);
            EXPECT_EQ(silent.exitCode, 1);
            EXPECT_NE(silent.err.find("attempt 1 of 1: not in sync"), std::string::npos)
                << silent.err;
            EXPECT_EQ(silent.out, "");
        }
    }
    const auto answered = Avrdude(board, read);
    EXPECT_EQ(answered.exitCode, 0) << answered.err;
    EXPECT_TRUE(answered.out.starts_with(GetParam().firstBytes)) << answered.out;
    EXPECT_EQ(board.StopWhole(), pattern);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IdleBoard,
    testing::Values(IdleCase{"AtmegaBoot", TBootLoader::AtmegaBoot, true,
                             "0x3,0xa,0x11,0x18,0x1f,0x26,0x2d,0x34,"},
                    // Optiboot 4.4 reads flash for EEPROM: the firmware's first bytes.
                    IdleCase{"Optiboot", TBootLoader::Optiboot, true,
                             "0x1,0x32,0x0,0x1,0x90,0x9b,0x9b,0x86,"},
                    IdleCase{"Mega2560", TBootLoader::Mega2560, false,
                             "0x3,0xa,0x11,0x18,0x1f,0x26,0x2d,0x34,"}),
    test::CaseName());

struct MegaCase {
    const char* name;
    std::string programmer; // avrdude's name
    std::string type;       // as avrdude shows it
};

class MegaBoard : public testing::TestWithParam<MegaCase> {
protected:
    test::TempDir dir;
};

TEST_P(MegaBoard, AnswersWithItsVersions) {
    const std::vector<std::uint8_t> pattern =
        test::PatternEeprom(BoardProcess::EepromSize(TBootLoader::Mega2560));
    BoardProcess board(dir.Path(), pattern, TBootLoader::Mega2560);
    const auto shown = test::RunProgram({VARDEL_AVRDUDE, "-c", GetParam().programmer, "-p", "m2560",
                                         "-P", board.Port(), "-b", "115200", "-v"});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    for (const std::string& line :
         {"Programmer Type : " + GetParam().type + "\n", std::string("Programmer Model: AVRISP\n"),
          std::string("Hardware Version: 15\n"),
          std::string("Firmware Version Controller : 2.10\n"),
          std::string("device signature = 0x1e9801 (probably m2560)\n")}) {
        EXPECT_NE(shown.err.find(line), std::string::npos) << line << shown.err;
    }
    EXPECT_EQ(board.StopWhole(), pattern);
}

INSTANTIATE_TEST_SUITE_P(Table, MegaBoard,
                         testing::Values(MegaCase{"Wiring", "wiring", "Wiring"},
                                         MegaCase{"Stk500v2", "stk500v2", "STK500V2"},
                                         MegaCase{"AvrIspV2", "avrispv2", "STK500V2"},
                                         // avrdude's stk500 asks which version it speaks to
                                         MegaCase{"Stk500", "stk500", "STK500V2"}),
                         test::CaseName());

} // namespace
} // namespace vardel
