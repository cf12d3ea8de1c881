// A session with the board, step by step, against avrdude 7.1's words: what it decides at the
// terminal's first prompt, that the backup is kept before the image file gets its bytes, what a
// stop, a crash or a silent board mean at each point, and what is checked at the end.
#include "board/BoardSession.h"

#include "BoardFixtures.h"
#include "board/AvrdudeCommand.h"
#include "board/BoardError.h"
#include "config/HexReader.h"
#include "config/HexWriter.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace vardel {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr TConfigImage kImage{0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x80};
constexpr auto kBackup = "/backups/2026-12-25_10-15-03_m328p_ttyUSB0.eep";
constexpr auto kBar = "################################################## | 100% 0.45s\n\n";

TEepromBytes Pattern(std::size_t size = 1024) {
    TEepromBytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(3 + 7 * i);
    }
    return bytes;
}

// The terminal's dump of the bytes, line for line as avrdude 7.1's term.c prints it.
std::string DumpText(const TEepromBytes& bytes) {
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        std::string hex;
        std::string chars;
        for (std::size_t i = at; i < at + 16 && i < bytes.size(); ++i) {
            std::array<char, 4> byte{};
            static_cast<void>(std::snprintf(byte.data(), byte.size(), "%02x ", bytes[i]));
            hex += byte.data();
            if (i - at == 7) {
                hex += ' ';
            }
            chars += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
        }
        hex.resize(48, ' ');
        std::array<char, 24> address{};
        static_cast<void>(std::snprintf(address.data(), address.size(), "%04zx", at));
        text.append(address.data()).append("  ").append(hex).append("  |").append(chars);
        text += "|\n";
    }
    return text;
}

// avrdude's side of a session, as 7.1 plays it: what it says of the programmer, its terminal
// (echoing the commands, as Debian's build with readline does, or not), and after the terminal
// the write of the image file, its verify and the read back. What goes otherwise is set per case.
struct Avrdude {
    std::string answer = test::Stk500v1Versions(2, "1.16");
    TEepromBytes eeprom = Pattern();
    bool echo = true;
    milliseconds backupTakes{20};
    // The backup's save goes on for this many of the tool's turns (100 ms each), during which
    // the session keeps the boot loader talking; it answers, unless it has left.
    int backupTurns = 0;
    bool leavesDuringTheBackup = false;
    // After the terminal: what the write does to the EEPROM, and how avrdude ends.
    std::function<void(TEepromBytes&)> write;
    std::optional<TAvrdudeEnd> endAfterQuit; // else it exits with 0
    // Or it says no more after its messages and goes on trying for this long, until it is ended.
    std::optional<milliseconds> silentAfterQuit;
    std::string messagesAfterQuit =
        std::string("Writing | ") + kBar + "Reading | " + kBar + "Reading | " + kBar;
    // Asked before each step, as a tool asks whether the user has stopped: true stops the
    // session there.
    std::function<bool()> stopAt;

    // What the session did, step by step.
    std::vector<std::string> steps;
    std::string backup;
    TEepromBytes image;
    std::optional<TBoardOutcome> outcome;
    std::optional<TBoardLeft> left; // a failure's
    std::optional<TProgrammerAnswer> unknownAnswer;

    // Plays the session to its end; returns its failure's message, or "".
    std::string Play(TBoardSession& session) {
        milliseconds now{1000};
        session.Add(answer, kTerminalPromptText, now);
        try {
            for (int turns = 0; turns < 30; ++turns) {
                now += milliseconds(100);
                if (stopAt && stopAt()) {
                    session.Stop();
                    steps.emplace_back("(stop)");
                }
                const bool saving = savingTurnsLeft > 0;
                if (saving && --savingTurnsLeft == 0) {
                    session.BackupKept(kBackup, backupTakes);
                }
                const auto step = session.Next(now);
                if (!step && saving) {
                    continue;
                }
                if (!step) {
                    steps.emplace_back("(waits)");
                    return "the session waits for nothing";
                }
                if (const auto end = Do(session, *step, now)) {
                    outcome = session.Ended(*end);
                    return "";
                }
            }
            return "the session never ends";
        } catch (const EBoardFailure& failure) {
            left = failure.Left();
            unknownAnswer = failure.UnknownAnswer();
            return failure.Message();
        } catch (const EBoardError& error) {
            return error.Message();
        }
    }

private:
    static constexpr const char* kTerminalPromptText = "avrdude> ";
    int savingTurnsLeft = 0;

    std::optional<TAvrdudeEnd> Do(TBoardSession& session, const TSessionStep& step,
                                  milliseconds& now) {
        switch (step.Kind) {
        case TSessionStep::TKind::Send:
            steps.push_back("send " + step.Text.substr(0, step.Text.size() - 1));
            if (step.Text == "sig\n") {
                session.Add(leavesDuringTheBackup
                                ? "avrdude stk500_recv() error: programmer is not responding\n"
                                : "",
                            (echo ? step.Text : "") +
                                (leavesDuringTheBackup ? "" : "Device signature = 0x1e950f\n") +
                                "\n" + kTerminalPromptText,
                            now);
                return std::nullopt;
            }
            if (step.Text == "dump eeprom 0 ...\n") {
                session.Add(std::string("Reading | ") + kBar,
                            (echo ? step.Text : "") + DumpText(eeprom) + "\n" + kTerminalPromptText,
                            now);
                return std::nullopt;
            }
            if (!session.Writes()) {
                return TAvrdudeEnd{};
            }
            if (!image.empty()) {
                std::copy(image.begin(), image.end(), eeprom.begin());
            }
            if (write) {
                write(eeprom);
            }
            if (silentAfterQuit) {
                session.Add(messagesAfterQuit, echo ? step.Text : "", now);
                now += *silentAfterQuit;
                return std::nullopt;
            }
            session.Add(messagesAfterQuit, (echo ? step.Text : "") + IntelHexText(eeprom), now);
            return endAfterQuit.value_or(TAvrdudeEnd{});
        case TSessionStep::TKind::KeepBackup:
            steps.emplace_back("keep the backup");
            backup = step.Text;
            if (backupTurns == 0) {
                session.BackupKept(kBackup, backupTakes);
            }
            savingTurnsLeft = backupTurns;
            return std::nullopt;
        case TSessionStep::TKind::FillImage: {
            steps.emplace_back("fill the image");
            const THexMemory memory = ReadIntelHex(step.Text);
            image.clear();
            for (const auto& [address, byte] : memory.Bytes) {
                image.push_back(byte.Value);
            }
            return std::nullopt;
        }
        case TSessionStep::TKind::End:
            steps.emplace_back("end avrdude");
            return TAvrdudeEnd{TAvrdudeEnd::TKind::Ended, 0, {}};
        }
        return std::nullopt;
    }
};

TBoardSession Write(const TResolvedConnection& connection = test::Arduino(), bool vouched = false) {
    return {connection,
            WriteTask(kImage),
            {vouched, TFrontEnd::CommandLine, std::nullopt},
            THost::Linux};
}

std::vector<std::string> WriteSteps() {
    return {"send dump eeprom 0 ...", "keep the backup", "fill the image", "send quit"};
}

TEST(BoardSession, WritesOnceTheBackupIsKept) {
    for (const bool echo : {true, false}) {
        Avrdude avrdude;
        avrdude.echo = echo;
        TBoardSession session = Write();
        EXPECT_EQ(avrdude.Play(session), "") << "echo " << echo;
        EXPECT_EQ(avrdude.steps, WriteSteps());
        EXPECT_EQ(avrdude.backup, IntelHexText(Pattern()));
        EXPECT_EQ(avrdude.image, TEepromBytes(kImage.begin(), kImage.end()));
        ASSERT_TRUE(avrdude.outcome);
        EXPECT_EQ(avrdude.outcome->Held, kImage);
        EXPECT_EQ(avrdude.outcome->Before, Pattern());
        EXPECT_EQ(session.BackupPath(), kBackup);
    }
}

// A backup slow to save: the boot loader is asked the chip's signature meanwhile, one read after
// the other and none before the last was answered, and the write follows once it is kept.
TEST(BoardSession, KeepsTheBootLoaderTalkingWhileTheBackupIsSaved) {
    Avrdude avrdude;
    avrdude.backupTurns = 9;
    avrdude.backupTakes = milliseconds(900);
    TBoardSession session = Write();
    EXPECT_EQ(avrdude.Play(session), "");
    EXPECT_EQ(avrdude.steps, (std::vector<std::string>{"send dump eeprom 0 ...", "keep the backup",
                                                       "send sig", "send sig", "send sig",
                                                       "send sig", "fill the image", "send quit"}));
    ASSERT_TRUE(avrdude.outcome);
    EXPECT_EQ(avrdude.outcome->Held, kImage);
}

TEST(BoardSession, ReadsWithoutWriting) {
    Avrdude avrdude;
    std::copy(kImage.begin(), kImage.end(), avrdude.eeprom.begin());
    TBoardSession session(test::Arduino(), ReadTask(), {}, THost::Linux);
    EXPECT_EQ(avrdude.Play(session), "");
    EXPECT_EQ(avrdude.steps, (std::vector<std::string>{"send dump eeprom 0 ...", "send quit"}));
    ASSERT_TRUE(avrdude.outcome);
    EXPECT_EQ(avrdude.outcome->Held, kImage);
}

TEST(BoardSession, AnErasedBoardHoldsNoConfigurationToRead) {
    Avrdude avrdude;
    avrdude.eeprom = TEepromBytes(1024, 0xFF);
    TBoardSession session(test::Arduino(), ReadTask(), {}, THost::Linux);
    EXPECT_NE(avrdude.Play(session).find("an erased EEPROM reads: it holds no configuration"),
              std::string::npos);
}

TEST(BoardSession, ARefusedBootLoaderIsEndedAtThePrompt) {
    Avrdude avrdude;
    avrdude.answer = test::Stk500v1Versions(3, "4.4");
    TBoardSession session = Write();
    const std::string message = avrdude.Play(session);
    EXPECT_EQ(avrdude.steps, std::vector<std::string>{"end avrdude"});
    EXPECT_TRUE(message.starts_with("the boot loader on /dev/ttyUSB0 is Optiboot 4.4")) << message;
    EXPECT_TRUE(session.BackupPath().empty());
}

TEST(BoardSession, AnIspProgrammerIsNotAsked) {
    Avrdude avrdude;
    avrdude.answer = "avrdude: AVR device initialized and ready to accept instructions\n";
    TBoardSession session = Write(test::Usbasp());
    EXPECT_EQ(avrdude.Play(session), "");
    EXPECT_EQ(avrdude.steps, WriteSteps());
}

// What a stop means depends on where the session is: nothing is written until the image file has
// its bytes; after that, the write is let finish and is checked.
struct StopCase {
    const char* name;
    std::size_t at; // how many steps were done before the user stops
    std::vector<std::string> steps;
    std::string message;
};

class SessionStop : public testing::TestWithParam<StopCase> {};

TEST_P(SessionStop, WritesNothingOrLetsTheWriteFinish) {
    Avrdude avrdude;
    bool stopped = false;
    avrdude.stopAt = [&] {
        const bool now = !stopped && avrdude.steps.size() == GetParam().at;
        stopped = stopped || now;
        return now;
    };
    TBoardSession session = Write();
    EXPECT_EQ(avrdude.Play(session), GetParam().message);
    EXPECT_EQ(avrdude.steps, GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SessionStop,
    testing::Values(
        StopCase{"BeforeTheDump",
                 0,
                 {"(stop)", "end avrdude"},
                 "stopped by the user; nothing was written to the board on /dev/ttyUSB0"},
        StopCase{"BeforeTheBackup",
                 1,
                 {"send dump eeprom 0 ...", "(stop)", "end avrdude"},
                 "stopped by the user; nothing was written to the board on /dev/ttyUSB0"},
        StopCase{
            "AfterTheImageHasItsBytes",
            3,
            {"send dump eeprom 0 ...", "keep the backup", "fill the image", "(stop)", "send quit"},
            ""}),
    test::CaseName());

struct EndCase {
    const char* name;
    std::function<void(Avrdude&)> set;
    std::string message;
};

class SessionEnd : public testing::TestWithParam<EndCase> {};

TEST_P(SessionEnd, SaysWhatTheBoardHolds) {
    Avrdude avrdude;
    GetParam().set(avrdude);
    TBoardSession session = Write();
    EXPECT_EQ(avrdude.Play(session), GetParam().message);
}

constexpr auto kMayHoldPart = "the board on /dev/ttyUSB0 may hold part of the write; what it held "
                              "before is in the backup /backups/2026-12-25_10-15-03_m328p_ttyUSB0"
                              ".eep";

INSTANTIATE_TEST_SUITE_P(
    Table, SessionEnd,
    testing::Values(
        EndCase{"Crashed",
                [](Avrdude& avrdude) {
                    avrdude.endAfterQuit = TAvrdudeEnd{TAvrdudeEnd::TKind::Crashed, 11,
                                                       "signal 11, Segmentation fault"};
                },
                std::string("avrdude crashed (signal 11, Segmentation fault) while it wrote the "
                            "board; ") +
                    kMayHoldPart},
        EndCase{"StoppedAnsweringInTheWrite",
                [](Avrdude& avrdude) {
                    avrdude.messagesAfterQuit = "Writing | ####\navrdude error: programmer is "
                                                "not responding\n";
                    avrdude.endAfterQuit = TAvrdudeEnd{TAvrdudeEnd::TKind::Exited, 1, {}};
                },
                std::string("the board on /dev/ttyUSB0 stopped answering; ") + kMayHoldPart},
        // A boot loader that left while the backup was saved got none of the write.
        EndCase{"BootLoaderLeftDuringTheBackup",
                [](Avrdude& avrdude) {
                    avrdude.backupTakes = milliseconds(900);
                    avrdude.messagesAfterQuit = "avrdude: writing 8 bytes eeprom ...\n\nWriting | "
                                                "avrdude error: programmer is not responding\n";
                    avrdude.endAfterQuit = TAvrdudeEnd{TAvrdudeEnd::TKind::Exited, 1, {}};
                },
                "the board on /dev/ttyUSB0 did not answer the write: its boot loader had left, as "
                "boot loaders hand over to the firmware when left idle, while the backup was "
                "saved (0.9 s). Nothing was written; try again (a disk that saves faster helps)"},
        // The same when avrdude goes on trying, until the tool ends it.
        EndCase{"BootLoaderLeftDuringTheBackupAndAvrdudeKeptTrying",
                [](Avrdude& avrdude) {
                    avrdude.backupTakes = milliseconds(900);
                    avrdude.messagesAfterQuit = "avrdude: writing 8 bytes eeprom ...\n\nWriting | ";
                    avrdude.silentAfterQuit = kStallTimeout;
                },
                "the board on /dev/ttyUSB0 did not answer the write: its boot loader had left, as "
                "boot loaders hand over to the firmware when left idle, while the backup was "
                "saved (0.9 s). Nothing was written; try again (a disk that saves faster helps)"},
        // Told so only when the boot loader stopped answering while it was kept talking...
        EndCase{"BootLoaderLeftWhileKeptTalking",
                [](Avrdude& avrdude) {
                    avrdude.backupTurns = 9;
                    avrdude.backupTakes = milliseconds(900);
                    avrdude.leavesDuringTheBackup = true;
                    avrdude.messagesAfterQuit = "avrdude: writing 8 bytes eeprom ...\n\nWriting | "
                                                "avrdude error: programmer is not responding\n";
                    avrdude.endAfterQuit = TAvrdudeEnd{TAvrdudeEnd::TKind::Exited, 1, {}};
                },
                "the board on /dev/ttyUSB0 did not answer the write: its boot loader had left, as "
                "boot loaders hand over to the firmware when left idle, while the backup was "
                "saved (0.9 s). Nothing was written; try again (a disk that saves faster helps)"},
        // ...not when it answered every read to the end of the save.
        EndCase{"StoppedAnsweringAfterItWasKeptTalking",
                [](Avrdude& avrdude) {
                    avrdude.backupTurns = 9;
                    avrdude.backupTakes = milliseconds(900);
                    avrdude.messagesAfterQuit = "avrdude: writing 8 bytes eeprom ...\n\nWriting | "
                                                "avrdude error: programmer is not responding\n";
                    avrdude.endAfterQuit = TAvrdudeEnd{TAvrdudeEnd::TKind::Exited, 1, {}};
                },
                std::string("the board on /dev/ttyUSB0 stopped answering; ") + kMayHoldPart},
        // A write that had begun may have reached the board, however slow the backup was.
        EndCase{"StalledInTheWriteAfterASlowBackup",
                [](Avrdude& avrdude) {
                    avrdude.backupTakes = milliseconds(900);
                    avrdude.messagesAfterQuit = "avrdude: writing 8 bytes eeprom ...\n\nWriting | "
                                                "####";
                    avrdude.silentAfterQuit = kStallTimeout;
                },
                std::string("the board on /dev/ttyUSB0 stopped answering; ") + kMayHoldPart},
        EndCase{"AnotherAddressChanged",
                [](Avrdude& avrdude) {
                    avrdude.write = [](TEepromBytes& eeprom) {
                        eeprom[9] ^= 0xFF;
                    };
                },
                "the write changed EEPROM address 9 as well, which it must leave as they were: "
                "the board holds other bytes there than before the write; vardel-eep restore "
                "/backups/2026-12-25_10-15-03_m328p_ttyUSB0.eep --whole puts them back; what the "
                "board held before is in the backup "
                "/backups/2026-12-25_10-15-03_m328p_ttyUSB0.eep"},
        EndCase{"ShortDump", [](Avrdude& avrdude) { avrdude.eeprom.resize(512); },
                "the board's EEPROM could not be read whole (avrdude's dump of the board's "
                "EEPROM holds 512 bytes, not the 1024 of the part's EEPROM); nothing was written "
                "to the board on /dev/ttyUSB0"}),
    test::CaseName());

// The page names its own way back, in its words.
TEST(BoardSession, ThePageSaysHowToPutBackAnotherAddressTheWriteChanged) {
    Avrdude avrdude;
    avrdude.write = [](TEepromBytes& eeprom) {
        eeprom[9] ^= 0xFF;
    };
    TBoardSession session(test::Arduino(), WriteTask(kImage),
                          {false, TFrontEnd::Page, std::nullopt}, THost::Browser);
    const std::string message = avrdude.Play(session);
    EXPECT_NE(message.find(std::string("address 9 as well") +
                           ", which it must leave as they were: the board holds other bytes there "
                           "than before the write; Restore a backup, below, puts them back from " +
                           kBackup + " with Restore every address\u2026"),
              std::string::npos)
        << message;
}

TEST(BoardSession, RestoresAddressesZeroToSevenAndLeavesTheRest) {
    Avrdude avrdude;
    TEepromBytes backup = Pattern();
    backup[12] = 0;
    TBoardSession session(test::Arduino(), RestoreTask(backup, false, "b.eep"), {}, THost::Linux);
    EXPECT_EQ(avrdude.Play(session), "");
    EXPECT_EQ(avrdude.image, TEepromBytes(backup.begin(), backup.begin() + 8));
    ASSERT_TRUE(avrdude.outcome);
    EXPECT_EQ(avrdude.outcome->LeftAsTheyAre, std::vector<std::uint32_t>{12});
}

TEST(BoardSession, RestoresTheWholeEepromWhenAsked) {
    Avrdude avrdude;
    TEepromBytes backup(1024, 0xFF);
    TBoardSession session(test::Arduino(), RestoreTask(backup, true, "b.eep"), {}, THost::Linux);
    EXPECT_EQ(avrdude.Play(session), "");
    EXPECT_EQ(avrdude.image, backup);
    ASSERT_TRUE(avrdude.outcome);
    EXPECT_EQ(avrdude.outcome->After, backup);
    EXPECT_TRUE(avrdude.outcome->LeftAsTheyAre.empty());
}

// A restore shown against what the board held is not done once the board holds something else.
TEST(BoardSession, WritesNothingWhenTheBoardNoLongerHoldsWhatWasShown) {
    TEepromBytes backup = Pattern();
    backup[0] = 0x02;
    TBoardTask task = RestoreTask(backup, false, "b.eep");
    task.Expected = kImage;
    Avrdude avrdude;
    TBoardSession session(test::Arduino(), task, {}, THost::Linux);
    EXPECT_EQ(avrdude.Play(session),
              "the board on /dev/ttyUSB0 holds 030A11181F262D34 at addresses 0 to 7, not the "
              "01019001909B9B80 it held when it was read: it has changed since; nothing was "
              "written to the board on /dev/ttyUSB0: read it again before anything is put back");
    EXPECT_EQ(avrdude.steps, (std::vector<std::string>{"send dump eeprom 0 ...", "end avrdude"}));
    EXPECT_TRUE(avrdude.image.empty());

    Avrdude same;
    std::copy(kImage.begin(), kImage.end(), same.eeprom.begin());
    TBoardSession unchanged(test::Arduino(), task, {}, THost::Linux);
    EXPECT_EQ(same.Play(unchanged), "");
    EXPECT_EQ(same.image, TEepromBytes(backup.begin(), backup.begin() + 8));
}

// A read of whatever the board holds, for a look before a restore: an erased EEPROM too.
TEST(BoardSession, ReadsAnyBytesWhenAsked) {
    Avrdude avrdude;
    avrdude.eeprom = TEepromBytes(1024, 0xFF);
    TBoardTask task = ReadTask();
    task.AnyBytes = true;
    TBoardSession session(test::Arduino(), task, {}, THost::Linux);
    EXPECT_EQ(avrdude.Play(session), "");
    ASSERT_TRUE(avrdude.outcome);
    EXPECT_EQ(avrdude.outcome->Held,
              (TConfigImage{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// A failure says what it left on the board: untouched until the image file had its bytes.
TEST(BoardSession, AFailureSaysWhatTheBoardHolds) {
    Avrdude refused;
    refused.answer = test::Stk500v1Versions(3, "8.0");
    TBoardSession unknown = Write();
    EXPECT_NE(refused.Play(unknown), "");
    EXPECT_EQ(refused.left, TBoardLeft::Untouched);
    EXPECT_EQ(refused.unknownAnswer, ProgrammerAnswerIn(refused.answer));

    Avrdude crashed;
    crashed.endAfterQuit = TAvrdudeEnd{TAvrdudeEnd::TKind::Crashed, 139, "segmentation fault"};
    TBoardSession session = Write();
    EXPECT_NE(crashed.Play(session), "");
    EXPECT_EQ(crashed.left, TBoardLeft::MayHoldPart);
    EXPECT_FALSE(crashed.unknownAnswer);

    Avrdude optiboot;
    optiboot.answer = test::Stk500v1Versions(3, "4.4");
    TBoardSession known = Write();
    EXPECT_NE(optiboot.Play(known), "");
    EXPECT_FALSE(optiboot.unknownAnswer) << "Optiboot is known not to write EEPROM";
}

TEST(BoardSession, RefusesAtOnceWhatThePartOrProgrammerCannotTake) {
    EXPECT_THROW(TBoardSession(test::Arduino(), RestoreTask(Pattern(4096), false, "b.eep"), {}),
                 EBoardError);
    EXPECT_THROW(Write(test::Resolved("mib510", "stk500", false, "/dev/ttyUSB0")), EBoardError);
    EXPECT_THROW(Write(test::Resolved("arduino", "arduino", true, "-Uflash:w:x")),
                 EBoardSettingError);
}

// A board that never answers is given up; the message names a program that holds its port.
TEST(BoardSession, ASilentBoardIsGivenUp) {
    TBoardSession session = Write();
    session.Add("avrdude warning: attempt 1 of 2: not in sync: resp=0x00\n", "", seconds(5));
    EXPECT_FALSE(session.Next(kAnswerTimeout - milliseconds(1)));
    const auto step = session.Next(kAnswerTimeout);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->Kind, TSessionStep::TKind::End);
    session.PortHeldBy({"serial-monitor (process 4242)"});
    try {
        session.Ended({TAvrdudeEnd::TKind::Ended, 0, {}});
        FAIL() << "no failure";
    } catch (const EBoardError& error) {
        EXPECT_EQ(error.Message(),
                  "the board on /dev/ttyUSB0 does not answer (arduino on /dev/ttyUSB0, part m328p, "
                  "57600 baud): check that it is plugged in and powered, and the port, the "
                  "programmer and the baud rate (boards with Optiboot, the Uno's boot loader, "
                  "answer at 115200 baud); the port is open in serial-monitor (process 4242) as "
                  "well, which may take the board's answers: close it and try again");
    }
}

// However it moves, a session ends within its bound.
TEST(BoardSession, EndsWithinItsBound) {
    TBoardSession session = Write();
    session.Add(test::Stk500v1Versions(2, "1.16") + "Reading | ", "", seconds(1));
    for (auto at = seconds(2); at < kSessionTimeout; at += seconds(1)) {
        session.Add("#", "", at); // a mark a second: never standing still
        ASSERT_FALSE(session.Next(at)) << at.count();
    }
    const auto step = session.Next(kSessionTimeout);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->Kind, TSessionStep::TKind::End);
    try {
        session.Ended({TAvrdudeEnd::TKind::Ended, 0, {}});
    } catch (const EBoardError& error) {
        EXPECT_EQ(error.Message(), "the session with the board on /dev/ttyUSB0 did not end within "
                                   "120 s, and was ended; nothing was written to the board on "
                                   "/dev/ttyUSB0");
    }
}

} // namespace
} // namespace vardel
