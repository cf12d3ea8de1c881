// A production run's core: the table of boards checked as make checks settings, each board's log
// line, and the run's arming, stops and counts driven as a front-end drives them.
#include "board/ProductionRun.h"

#include "board/BoardRows.h"
#include "board/RunLog.h"
#include "board/RunLogLine.h"
#include "config/HexReader.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vardel {
namespace {

using std::chrono::milliseconds;

constexpr TConfigImage kInitial{0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x80};

// ---- The table of boards

struct RowsCase {
    const char* name;
    std::string table;
    std::string refusal; // what the message says; empty: taken
};

class BoardRows : public testing::TestWithParam<RowsCase> {};

TEST_P(BoardRows, AreCheckedBeforeAnyBoard) {
    const RowsCase& row = GetParam();
    if (row.refusal.empty()) {
        EXPECT_NO_THROW((void)ReadBoardRows(row.table, TSettingTexts(), nullptr));
        return;
    }
    try {
        (void)ReadBoardRows(row.table, TSettingTexts(), nullptr);
        ADD_FAILURE() << "taken";
    } catch (const EBoardRowsError& error) {
        EXPECT_EQ(error.Message(), row.refusal);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BoardRows,
    testing::Values(
        RowsCase{"Good", "x-revolutions,y-acceleration\r\n3,200\r\n\r\n4,\"150\"\r\n", ""},
        RowsCase{"NumberNotAnInteger", "x-revolutions,y-acceleration\n3,200\n4,abc\n",
                 "row 2 (line 3), column y-acceleration: 'abc' ist kein gültiger Integerwert"},
        RowsCase{"ListTextOfNoEntry", "x-mode,x-angle\n1/16,10\nquarter,10\n",
                 "row 2 (line 3), column x-mode: --x-mode: \"quarter\" is none of \"full step\", "
                 "\"half step\", \"1/4 step\", \"1/8 step\" and \"1/16 step\""},
        RowsCase{"UnknownColumn", "x-revolutions,colour\n1,red\n",
                 "the header (line 1), column 2: \"colour\" is no setting of vardel-eep make (the "
                 "names are make's options without \"--\": x-revolutions, y-acceleration, ...)"},
        RowsCase{"OptionWithDashes", "--x-angle\n10\n",
                 "the header (line 1), column 1: \"--x-angle\" is no setting of vardel-eep make "
                 "(the names are make's options without \"--\": x-revolutions, y-acceleration, "
                 "...)"},
        RowsCase{"ColumnTwice", "x-angle,x-angle\n1,2\n",
                 "the header (line 1), column 2: \"x-angle\" is named twice"},
        RowsCase{"FieldsMissing", "x-angle,y-angle\n1,2\n3\n",
                 "row 2 (line 3) has 1 fields, the header 2"},
        RowsCase{"QuoteOpen", "x-angle\n\"1\n", "line 2: a quote is not closed"},
        RowsCase{"HeaderOnly", "x-angle\n", "the table of boards has no row after its header"},
        RowsCase{"Empty", "\n",
                 "the table of boards is empty: it needs a header of make's "
                 "option names and a row per board"}),
    test::CaseName());

TEST(BoardRows, MakeTheImagesOfTheCommandLineSettingsWithTheRowsInPlace) {
    TSettingTexts settings;
    settings["--driver"] = "stp/dir [";
    std::vector<std::pair<std::size_t, std::string>> clamps;
    const auto rows =
        ReadBoardRows("x-revolutions,x-angle\n3,0\n1,400\n", settings,
                      [&](std::size_t row, const TClampedEntry& clamped) {
                          clamps.emplace_back(row, clamped.Entered + ">" + clamped.Used);
                      });
    ASSERT_EQ(rows.size(), 2U);
    TSettingTexts first = settings;
    first["--x-revolutions"] = "3";
    first["--x-angle"] = "0";
    EXPECT_EQ(rows[0].Row, 1U);
    EXPECT_EQ(rows[0].Image, ReadConfigImage(MakeConfigText(first, nullptr)));
    EXPECT_EQ(rows[1].Row, 2U);
    EXPECT_EQ(clamps, (std::vector<std::pair<std::size_t, std::string>>{{2, "400>360"}}));
}

// ---- The run, driven as a front-end drives it

// What the front-end sees and does at one moment: the port there or not, the step Next hands out,
// and what it then does or reports.
struct Moment {
    enum class TDo {
        Nothing,
        OpenPort,    // the probe found the port open
        RefusedPort, // the probe found it refused for now
        Written,     // the board asked for ended so
        Refused,
        Failed,
        Stopped,
        LogFails,  // written, but its log line cannot be
        GoOn,      // the operator acknowledges a failure
        StopRun,   // the operator stops
        Arm,       // the operator says the next board is on
        NoChip,    // the chip's signature, asked, is none
        PartsChip, // it is the part's
        OtherChip, // it is another chip's
    };
    int at; // ms
    bool present;
    TRunStep::TKind expect;
    TDo then = TDo::Nothing;
    int sequence = 0;    // of a Write
    std::size_t row = 0; // the row whose image a Write has
};

struct RunCase {
    const char* name;
    TProductionSettings settings;
    std::size_t rows; // 0: one image for every board
    std::vector<Moment> moments;
    std::optional<TRunEnd> end;
    int exitCode;
};

TConfigImage RowImage(std::size_t row) {
    TConfigImage image = kInitial;
    image[1] = static_cast<std::uint8_t>(row);
    return image;
}

TBoardResult ResultOf(Moment::TDo done) {
    switch (done) {
    case Moment::TDo::Refused:
        return TBoardResult::Refused;
    case Moment::TDo::Failed:
        return TBoardResult::Failed;
    case Moment::TDo::Stopped:
        return TBoardResult::Stopped;
    default:
        return TBoardResult::Written;
    }
}

class Run : public testing::TestWithParam<RunCase> {};

TEST_P(Run, GoesAsTheBoardsComeAndGo) {
    const RunCase& c = GetParam();
    std::vector<TBoardRow> rows;
    for (std::size_t r = 1; r <= std::max<std::size_t>(c.rows, 1); ++r) {
        rows.push_back({r, RowImage(r)});
    }
    TProductionRun run(c.settings, rows, c.rows == 0);
    using D = Moment::TDo;
    for (const Moment& m : c.moments) {
        SCOPED_TRACE("at " + std::to_string(m.at) + " ms");
        if (m.then == D::StopRun) {
            run.Stop();
        }
        const TRunStep step = run.Next(milliseconds(m.at), m.present);
        ASSERT_EQ(step.Kind, m.expect) << run.View().Status;
        if (step.Kind == TRunStep::TKind::Write) {
            EXPECT_EQ(step.Sequence, m.sequence);
            EXPECT_EQ(step.Image, RowImage(m.row));
            EXPECT_EQ(run.View().Phase, TRunPhase::Writing);
        }
        switch (m.then) {
        case D::OpenPort:
        case D::RefusedPort:
            run.Probed(m.then == D::RefusedPort, milliseconds(m.at));
            break;
        case D::Written:
        case D::Refused:
        case D::Failed:
        case D::Stopped:
        case D::LogFails: {
            TRunRecord record;
            record.Sequence = step.Sequence;
            record.Image = step.Image;
            record.Result = ResultOf(m.then);
            run.BoardEnded(record, m.then == D::LogFails
                                       ? std::optional<std::string>("No space left on device")
                                       : std::nullopt);
            break;
        }
        case D::GoOn:
            run.Acknowledge();
            break;
        case D::Arm:
            EXPECT_TRUE(run.View().CanArm);
            run.Arm();
            break;
        case D::NoChip:
            run.ChipAnswered({TChipPresence::None, {}}, milliseconds(m.at));
            break;
        case D::PartsChip:
            run.ChipAnswered({TChipPresence::Part, {}}, milliseconds(m.at));
            break;
        case D::OtherChip:
            run.ChipAnswered({TChipPresence::OtherChip, "another chip"}, milliseconds(m.at));
            break;
        case D::Nothing:
        case D::StopRun:
            break;
        }
    }
    EXPECT_EQ(run.View().End, c.end);
    if (c.end) {
        EXPECT_EQ(run.ExitCode(), c.exitCode);
        EXPECT_FALSE(run.View().CanStop);
    }
}

using K = TRunStep::TKind;
using D = Moment::TDo;
// A run with a settle time of 1 s, ending after `count` boards written, with an operator there or
// not.
TProductionSettings Settings(std::optional<int> count, bool operatorThere,
                             TArming arming = TArming::Port) {
    return {"/dev/serial/by-path/x", milliseconds(1000), count, operatorThere, "log", arming};
}

INSTANTIATE_TEST_SUITE_P(Table, Run,
                         testing::Values(RunCase{"OneBoardPerArmingAndNeverTwiceWhileLeftPluggedIn",
                                                 Settings(2, false),
                                                 0,
                                                 {{0, false, K::Wait},
                                                  {100, true, K::Wait},
                                                  {1099, true, K::Wait},
                                                  {1100, true, K::Probe, D::OpenPort},
                                                  {1150, true, K::Write, D::Written, 1, 1},
                                                  {1300, true, K::Wait},
                                                  {60000, true, K::Wait},
                                                  {60100, false, K::Wait},
                                                  {60200, true, K::Wait},
                                                  {61200, true, K::Probe, D::OpenPort},
                                                  {61250, true, K::Write, D::Written, 2, 1},
                                                  {61300, true, K::End}},
                                                 TRunEnd::Done,
                                                 0},
                                         RunCase{"PortRefusedIsTriedAgainUntilTheSettleRunsOut",
                                                 Settings(std::nullopt, false),
                                                 0,
                                                 {{0, true, K::Wait},
                                                  {1000, true, K::Probe, D::RefusedPort},
                                                  {1050, true, K::Wait},
                                                  {1100, true, K::Probe, D::RefusedPort},
                                                  {1999, true, K::Probe, D::RefusedPort},
                                                  {2000, true, K::Write, D::Written, 1, 1}},
                                                 std::nullopt,
                                                 0},
                                         RunCase{"BoardGoneWhileSettlingSettlesAnew",
                                                 Settings(std::nullopt, false),
                                                 0,
                                                 {{0, true, K::Wait},
                                                  {500, false, K::Wait},
                                                  {600, true, K::Wait},
                                                  {1500, true, K::Wait},
                                                  {1600, true, K::Probe, D::OpenPort},
                                                  {1600, true, K::Write, D::Written, 1, 1}},
                                                 std::nullopt,
                                                 0},
                                         RunCase{"FailureWithNoOneThereEndsTheRun",
                                                 Settings(std::nullopt, false),
                                                 0,
                                                 {{0, true, K::Wait},
                                                  {1000, true, K::Probe, D::OpenPort},
                                                  {1000, true, K::Write, D::Failed, 1, 1},
                                                  {1100, false, K::End}},
                                                 TRunEnd::Failed,
                                                 1},
                                         RunCase{"RefusedBoardWaitsForTheOperatorAndKeepsItsRow",
                                                 Settings(std::nullopt, true),
                                                 3,
                                                 {{0, true, K::Wait},
                                                  {1000, true, K::Probe, D::OpenPort},
                                                  {1000, true, K::Write, D::Written, 1, 1},
                                                  {1100, false, K::Wait},
                                                  {1200, true, K::Wait},
                                                  {2200, true, K::Probe, D::OpenPort},
                                                  {2200, true, K::Write, D::Refused, 2, 2},
                                                  {2300, false, K::Wait},
                                                  {2400, true, K::Wait},
                                                  {9000, true, K::Wait, D::GoOn},
                                                  {9100, true, K::Wait},
                                                  {9200, false, K::Wait},
                                                  {9300, true, K::Wait},
                                                  {10300, true, K::Probe, D::OpenPort},
                                                  {10300, true, K::Write, D::Written, 3, 2},
                                                  {10400, false, K::Wait},
                                                  {10500, true, K::Wait},
                                                  {11500, true, K::Probe, D::OpenPort},
                                                  {11500, true, K::Write, D::Written, 4, 3},
                                                  {11600, true, K::End}},
                                                 TRunEnd::Done,
                                                 0},
                                         RunCase{"StopWhileWaitingEndsCleanly",
                                                 Settings(std::nullopt, false),
                                                 0,
                                                 {{0, false, K::Wait},
                                                  {100, false, K::End, D::StopRun}},
                                                 TRunEnd::Stopped,
                                                 0},
                                         RunCase{"StopDuringAWriteLetsTheBoardEndFirst",
                                                 Settings(std::nullopt, false),
                                                 0,
                                                 {{0, true, K::Wait},
                                                  {1000, true, K::Probe, D::OpenPort},
                                                  {1000, true, K::Write, D::Nothing, 1, 1},
                                                  {1100, true, K::Wait, D::StopRun},
                                                  {1200, true, K::Wait, D::Stopped},
                                                  {1300, true, K::End}},
                                                 TRunEnd::Stopped,
                                                 1},
                                         // The port, always there, says nothing: only the
                                         // operator's word arms, once per board, also after a
                                         // board that failed.
                                         RunCase{"OperatorArmsEachBoardAndNothingElseDoes",
                                                 Settings(std::nullopt, true, TArming::Operator),
                                                 2,
                                                 {{0, true, K::Wait},
                                                  {5000, true, K::Wait, D::Arm},
                                                  {5000, true, K::Write, D::Written, 1, 1},
                                                  {5100, true, K::Wait},
                                                  {9000, false, K::Wait},
                                                  {9100, true, K::Wait, D::Arm},
                                                  {9100, true, K::Write, D::Failed, 2, 2},
                                                  {9200, true, K::Wait, D::GoOn},
                                                  {9300, true, K::Wait, D::Arm},
                                                  {9300, true, K::Write, D::Written, 3, 2},
                                                  {9400, true, K::End}},
                                                 TRunEnd::Done,
                                                 0},
                                         // The chip's signature, asked every 2 s at the most,
                                         // arms when it is the part's; a board written is not
                                         // again until no chip answers; another chip arms
                                         // nothing.
                                         RunCase{"SignatureArmsOncePerBoardPutOn",
                                                 Settings(2, false, TArming::Signature),
                                                 0,
                                                 {{0, true, K::AskSignature, D::NoChip},
                                                  {1999, true, K::Wait},
                                                  {2000, true, K::AskSignature, D::OtherChip},
                                                  {4000, true, K::AskSignature, D::PartsChip},
                                                  {4000, true, K::Write, D::Written, 1, 1},
                                                  {4100, true, K::Wait},
                                                  {6000, true, K::AskSignature, D::PartsChip},
                                                  {8000, true, K::AskSignature, D::OtherChip},
                                                  {10000, true, K::AskSignature, D::PartsChip},
                                                  {12000, true, K::AskSignature, D::NoChip},
                                                  {14000, true, K::AskSignature, D::PartsChip},
                                                  {14000, true, K::Write, D::Written, 2, 1},
                                                  {14100, true, K::End}},
                                                 TRunEnd::Done,
                                                 0},
                                         RunCase{"SignatureAfterAFailureWaitsForNoChipToo",
                                                 Settings(std::nullopt, true, TArming::Signature),
                                                 0,
                                                 {{0, true, K::AskSignature, D::PartsChip},
                                                  {0, true, K::Write, D::Refused, 1, 1},
                                                  {100, true, K::Wait, D::GoOn},
                                                  {2000, true, K::AskSignature, D::PartsChip},
                                                  {4000, true, K::AskSignature, D::NoChip},
                                                  {6000, true, K::AskSignature, D::PartsChip},
                                                  {6000, true, K::Write, D::Written, 2, 1}},
                                                 std::nullopt,
                                                 0},
                                         RunCase{"LogThatCannotBeWrittenEndsBeforeTheNextBoard",
                                                 Settings(std::nullopt, false),
                                                 0,
                                                 {{0, true, K::Wait},
                                                  {1000, true, K::Probe, D::OpenPort},
                                                  {1000, true, K::Write, D::LogFails, 1, 1},
                                                  {1100, false, K::End}},
                                                 TRunEnd::LogFailed,
                                                 1}),
                         test::CaseName());

TEST(Run, SaysWhatIsLeftAtTheEnd) {
    TProductionRun run({"COM5", milliseconds(0), std::nullopt, false, "runs/a.jsonl"},
                       {{1, RowImage(1)}, {2, RowImage(2)}}, false);
    // With no settle time the board is written as soon as it is seen, its port not tried first.
    ASSERT_EQ(run.Next(milliseconds(0), true).Kind, TRunStep::TKind::Wait);
    const TRunStep step = run.Next(milliseconds(0), true);
    ASSERT_EQ(step.Kind, TRunStep::TKind::Write);
    TRunRecord record;
    record.Sequence = step.Sequence;
    record.Result = TBoardResult::Written;
    run.BoardEnded(record, std::nullopt);
    EXPECT_EQ(run.View().Status, "Unplug board 1");
    run.Stop();
    EXPECT_EQ(run.Summary(),
              "1 board written, 0 failed, 1 rows left (the next is row 2); log: runs/a.jsonl");
}

// What the operator is told to do: take the board off, in the words of the arming, and what is
// wrong with the chip that answers.
TEST(Run, SaysWhatToDoInTheWordsOfItsArming) {
    TProductionRun run({"usb", milliseconds(0), std::nullopt, true, "log", TArming::Signature},
                       {{1, RowImage(1)}}, true);
    ASSERT_EQ(run.Next(milliseconds(0), true).Kind, TRunStep::TKind::AskSignature);
    run.ChipAnswered({TChipPresence::NoProgrammer, "avrdude finds no USBasp"}, milliseconds(0));
    EXPECT_EQ(run.View().Status, "Waiting for board 1 on usb: avrdude finds no USBasp");
    ASSERT_EQ(run.Next(milliseconds(2000), true).Kind, TRunStep::TKind::AskSignature);
    run.ChipAnswered({TChipPresence::Part, {}}, milliseconds(2000));
    const TRunStep step = run.Next(milliseconds(2000), true);
    ASSERT_EQ(step.Kind, TRunStep::TKind::Write);
    TRunRecord record;
    record.Sequence = step.Sequence;
    record.Result = TBoardResult::Written;
    run.BoardEnded(record, std::nullopt);
    EXPECT_EQ(run.View().Status, "Take board 1 off the programmer");
    EXPECT_FALSE(run.View().CanArm);
    record.Sequence = 2;
    record.Result = TBoardResult::Failed;
    ASSERT_EQ(run.Next(milliseconds(4000), true).Kind, TRunStep::TKind::AskSignature);
    run.ChipAnswered({TChipPresence::None, {}}, milliseconds(4000));
    ASSERT_EQ(run.Next(milliseconds(6000), true).Kind, TRunStep::TKind::AskSignature);
    run.ChipAnswered({TChipPresence::Part, {}}, milliseconds(6000));
    ASSERT_EQ(run.Next(milliseconds(6000), true).Kind, TRunStep::TKind::Write);
    run.BoardEnded(record, std::nullopt);
    EXPECT_EQ(run.View().Status,
              "board 2 failed: take it off the programmer and go on with the next board, or end "
              "the run");
}

// ---- The log

TEST(RunLog, LineHoldsEveryFieldByItsName) {
    TRunRecord record;
    record.Time = "2026-12-25T10:15:03+01:00";
    record.Sequence = 3;
    record.Port = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0";
    record.Usb = TUsbIdentity{"0403", "6001", "A1B2C3"};
    record.Programmer = "arduino";
    record.Part = "m328p";
    record.BootLoader = "hardware version 2, firmware version 1.16";
    record.Before = TConfigImage{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    record.Image = kInitial;
    record.Result = TBoardResult::Written;
    record.Backup = "/state/vardel/backups/b.eep";
    record.EepromCrc32 = 0x0123abcd;
    record.Seconds = 2.14159;
    EXPECT_EQ(RunLogLine(record),
              R"({"time":"2026-12-25T10:15:03+01:00","sequence":3,)"
              R"("port":"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0",)"
              R"("usb":{"vendor":"0403","product":"6001","serial":"A1B2C3"},)"
              R"("programmer":"arduino","part":"m328p",)"
              R"("boot_loader":"hardware version 2, firmware version 1.16",)"
              R"("before":"FFFFFFFFFFFFFFFF","image":"01019001909B9B80","result":"written",)"
              R"("message":"","backup":"/state/vardel/backups/b.eep",)"
              R"("eeprom_crc32":"0123abcd","seconds":2.141})");
    EXPECT_EQ(BoardLine(record),
              "board 3: written 01019001909B9B80 in 2.1 s, backup /state/vardel/backups/b.eep");
}

TEST(RunLog, WhatWasNotLearntIsNull) {
    TRunRecord record;
    record.Sequence = 4;
    record.Result = TBoardResult::Refused;
    record.Message = "the boot loader \"x\"\n";
    const auto line = nlohmann::json::parse(RunLogLine(record));
    EXPECT_TRUE(line["usb"].is_null());
    EXPECT_TRUE(line["before"].is_null());
    EXPECT_TRUE(line["eeprom_crc32"].is_null());
    EXPECT_EQ(line["result"], "refused");
    EXPECT_EQ(line["message"], record.Message);
    EXPECT_EQ(BoardLine(record), "board 4 refused: the boot loader \"x\"\n");
}

struct TimeCase {
    const char* name;
    std::tm local;
    std::tm utc;
    std::string text;
};

class IsoTime : public testing::TestWithParam<TimeCase> {};

TEST_P(IsoTime, HasTheOffsetOfTheLocalClock) {
    EXPECT_EQ(IsoTimeText(GetParam().local, GetParam().utc), GetParam().text);
}

std::tm At(int year, int month, int day, int hour, int minute) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    return time;
}

INSTANTIATE_TEST_SUITE_P(
    Table, IsoTime,
    testing::Values(TimeCase{"East", At(2026, 12, 25, 10, 15), At(2026, 12, 25, 9, 15),
                             "2026-12-25T10:15:00+01:00"},
                    TimeCase{"WestOverMidnightOfAYearsEnd", At(2026, 12, 31, 20, 0),
                             At(2027, 1, 1, 1, 30), "2026-12-31T20:00:00-05:30"},
                    TimeCase{"Utc", At(2026, 6, 1, 0, 0), At(2026, 6, 1, 0, 0),
                             "2026-06-01T00:00:00+00:00"}),
    test::CaseName());

TEST(Crc32, IsTheCommonOne) {
    const std::string text = "123456789";
    EXPECT_EQ(Crc32({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}),
              0xCBF43926U);
}

} // namespace
} // namespace vardel
