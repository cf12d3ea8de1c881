// The production run's dialog against simulated boards plugged in one after another on one fixed
// path: a link in the case's folder, standing for /dev/serial/by-path/..., made when a board is
// plugged in and removed when it is unplugged. The run is driven by the keyboard; after each case
// every board's EEPROM is what the dialog says it did to it, and its flash below the boot loader
// is as it was (the board process checks it when it ends).
#include "ui/ProductionRunDialog.h"

#include "BoardProcess.h"
#include "FormFixture.h"
#include "MessageBoxProbe.h"
#include "ui/BoardChoices.h"
#include "ui/TEdit.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

namespace vardel {
namespace {

namespace fs = std::filesystem;
using test::Answering;
using test::BoardProcess;
using TBootLoader = BoardProcess::TBootLoader;

constexpr TConfigImage kInitialImage{0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x80};
constexpr int kBoardMilliseconds = 60000;

BoardProcess::Eeprom Written(BoardProcess::Eeprom eeprom, const TConfigImage& image) {
    std::copy(image.begin(), image.end(), eeprom.begin());
    return eeprom;
}

void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A text field of a log record.
QString Field(const nlohmann::json& record, const char* name) {
    return QString::fromStdString(record.at(name).get<std::string>());
}

// The window with its production run's dialog opened from the menu, the connection chosen for the
// boards to come on `link`, and a short settle time.
struct RunWindow : test::FormFixture {
    TProductionRunDialog* dialog = nullptr;
    const fs::path link =
        fs::path(dir.path().toStdString()) / "by-path" / "pci-0000:00:14.0-usb-0:2:1.0-port0";
    std::unique_ptr<BoardProcess> board; // the board plugged in now

    // The connection as kept from before, so that the dialog opens ready, the focus on Start.
    RunWindow() {
        fs::create_directories(link.parent_path());
        SaveBoardChoices({"arduino", QString::fromStdString(link.string()), "m328p", "57600"});
        mainWindow->OpenProductionRun();
        dialog = mainWindow->findChild<TProductionRunDialog*>();
        In<QSpinBox>("SettleTime")->setValue(200);
        if (!QTest::qWaitForWindowActive(dialog)) {
            throw std::runtime_error("the dialog is not active");
        }
    }

    template <class Control> Control* In(const QString& name) const {
        return dialog->findChild<Control*>(name);
    }

    // The operator's key: Space on `button`, where the focus is; false when it is elsewhere.
    [[nodiscard]] bool Press(const QString& button) const {
        if (QApplication::focusWidget() != In<QPushButton>(button)) {
            return false;
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        return true;
    }

    void Plug(TBootLoader bootLoader = TBootLoader::AtmegaBoot) {
        board = std::make_unique<BoardProcess>(dir.path().toStdString(), test::PatternEeprom(),
                                               bootLoader);
        fs::create_symlink(board->Port(), link);
    }
    // Unplugs the board and returns what its EEPROM holds, once the run has seen it go (an
    // operator takes longer than the run's look at the port to plug in the next).
    BoardProcess::Eeprom Unplug() {
        fs::remove(link);
        const bool seen = QTest::qWaitFor(
            [this] {
                const TRunPhase phase = dialog->Run()->View().Phase;
                return phase != TRunPhase::WaitingForUnplug && phase != TRunPhase::Settling;
            },
            kBoardMilliseconds);
        if (!seen) {
            throw std::runtime_error("the run did not see the board go");
        }
        const BoardProcess::Eeprom eeprom = board->Stop();
        board.reset();
        return eeprom;
    }

    [[nodiscard]] int BoardsDone() const {
        return static_cast<int>(dialog->Run()->View().Recent.size());
    }
    [[nodiscard]] bool WaitForBoards(int boards) const {
        return QTest::qWaitFor([&] { return BoardsDone() >= boards; }, kBoardMilliseconds);
    }
    [[nodiscard]] QString Text(const QString& label) const { return In<QLabel>(label)->text(); }
    [[nodiscard]] QStringList Recent() const {
        QStringList lines;
        auto* list = In<QListWidget>("RecentBoards");
        for (int i = 0; i < list->count(); ++i) {
            lines << list->item(i)->text();
        }
        return lines;
    }
    // The run's log, a record a line.
    [[nodiscard]] std::vector<nlohmann::json> Log() const {
        std::vector<nlohmann::json> records;
        std::ifstream lines(Text("LogPath").mid(QString("Log: ").size()).toStdString());
        for (std::string line; std::getline(lines, line);) {
            records.push_back(nlohmann::json::parse(line));
        }
        return records;
    }
};

} // namespace

class ProductionRunDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void boardsPluggedInOneAfterAnotherAreWrittenOnceEach();
    void aRefusedBoardShowsFailedAndTheNextWaitsForGoOn();
    void aBoardLeftPluggedInIsNotWrittenTwice();
    void onAPortThatStaysEachPressWritesOneBoard();
    void aTableWithABadRowStartsNoRun();
    void leavingDuringARunAsks();

private: // NOLINT(readability-redundant-access-specifiers): "private slots" is moc's, not C++'s
    // The runs of avrdude at the board (those with a port).
    [[nodiscard]] int BoardRuns() const;

    QTemporaryDir suiteDir_;
    std::unique_ptr<QTemporaryDir> stateDir_;
    int checksSeen_ = 0;
};

void ProductionRunDialogTest::initTestCase() {
    QVERIFY(suiteDir_.isValid());
    // The choices go to a settings folder of the suite's own, the backups and logs to a state
    // folder of each case's own; avrdude is reached through a script that notes each run.
    qputenv("XDG_CONFIG_HOME", suiteDir_.filePath("config").toUtf8());
    const fs::path avrdude = suiteDir_.filePath("avrdude").toStdString();
    WriteFile(avrdude,
              "#!/bin/sh\necho \"$*\" >>\"$0.runs\"\nexec \"" VARDEL_REAL_AVRDUDE "\" \"$@\"\n");
    fs::permissions(avrdude, fs::perms::owner_all);
    qputenv("VARDEL_AVRDUDE", avrdude.c_str());
}

void ProductionRunDialogTest::init() {
    QFile::remove(suiteDir_.filePath("avrdude.runs"));
    QSettings("Vardel", "Vardel Configurator").clear();
    stateDir_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_STATE_HOME", stateDir_->path().toUtf8());
}

void ProductionRunDialogTest::cleanup() {
    // A simulated board whose flash changed fails a Google Test expectation when it ends.
    const testing::TestResult& checks = testing::UnitTest::GetInstance()->ad_hoc_test_result();
    for (int i = checksSeen_; i < checks.total_part_count(); ++i) {
        QVERIFY2(!checks.GetTestPartResult(i).failed(), checks.GetTestPartResult(i).message());
    }
    checksSeen_ = checks.total_part_count();
}

int ProductionRunDialogTest::BoardRuns() const {
    QFile file(suiteDir_.filePath("avrdude.runs"));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    return static_cast<int>(QString::fromUtf8(file.readAll()).count(" -P "));
}

void ProductionRunDialogTest::boardsPluggedInOneAfterAnotherAreWrittenOnceEach() {
    RunWindow window;
    window.In<QSpinBox>("Count")->setValue(2);
    window.Find<TEdit>("Edit2")->setText("361"); // clamped to 360 at Start, as the button does
    QCOMPARE(window.dialog->focusWidget(), window.In<QPushButton>("StartButton"));
    QVERIFY(window.Press("StartButton"));
    QVERIFY(window.dialog->Running());
    QCOMPARE(window.Find<TEdit>("Edit2")->text(), QString("360"));
    QCOMPARE(window.dialog->focusWidget(), window.In<QPushButton>("StopButton"));
    QVERIFY(!window.In<QPushButton>("StartButton")->isEnabled());
    QVERIFY(!window.In<QComboBox>("PortBox")->isEnabled());
    QCOMPARE(window.Text("Status"),
             "Waiting for board 1 on " + QString::fromStdString(window.link.string()));
    QCOMPARE(window.Text("Result"), QString("NO BOARD YET"));

    for (int board = 1; board <= 2; ++board) {
        window.Plug();
        QTRY_COMPARE_WITH_TIMEOUT(window.Text("Result"), QString("WRITING"), 5000);
        QVERIFY(window.WaitForBoards(board));
        QCOMPARE(window.Text("Result"), QString("WRITTEN"));
        QVERIFY2(
            window.Text("ResultLine")
                .startsWith("board " + QString::number(board) + ": written 01019001909B9B80 in "),
            qPrintable(window.Text("ResultLine")));
        QCOMPARE(window.Text("WrittenCount"), "Written: " + QString::number(board));
        QCOMPARE(window.Text("FailedCount"), QString("Failed: 0"));
        QCOMPARE(window.Recent().size(), board);
        QCOMPARE(window.Recent().front(), window.Text("ResultLine"));
        QCOMPARE(window.Unplug(), Written(test::PatternEeprom(), kInitialImage));
    }
    QVERIFY(!window.dialog->Running());
    QCOMPARE(BoardRuns(), 2);
    QVERIFY2(window.Text("Status").startsWith(
                 "The run has ended: 2 boards written, 0 failed; log: " + stateDir_->path()),
             qPrintable(window.Text("Status")));
    QVERIFY(window.In<QPushButton>("StartButton")->isEnabled());
    QVERIFY(!window.In<QPushButton>("StopButton")->isEnabled());

    const std::vector<nlohmann::json> log = window.Log();
    QCOMPARE(log.size(), std::size_t{2});
    for (std::size_t i = 0; i < log.size(); ++i) {
        QCOMPARE(log[i].at("sequence").get<int>(), static_cast<int>(i + 1));
        QCOMPARE(Field(log[i], "result"), QString("written"));
        QCOMPARE(Field(log[i], "port"), QString::fromStdString(window.link.string()));
        QCOMPARE(Field(log[i], "image"), QString("01019001909B9B80"));
        QCOMPARE(Field(log[i], "before"), QString("030A11181F262D34"));
    }
}

void ProductionRunDialogTest::aRefusedBoardShowsFailedAndTheNextWaitsForGoOn() {
    RunWindow window;
    // Row 1: 800 half steps (0x0320); row 2 another.
    const fs::path table = fs::path(window.dir.path().toStdString()) / "boards.csv";
    WriteFile(table, "x-revolutions\n1\n2\n");
    window.In<QRadioButton>("FromTableButton")->setChecked(true);
    window.In<QLineEdit>("TableFile")->setText(QString::fromStdString(table.string()));
    window.In<QPushButton>("StartButton")->setFocus(); // the focus left on the table's name
    QVERIFY(window.Press("StartButton"));
    QVERIFY(window.dialog->Running());

    window.Plug(TBootLoader::Optiboot);
    QVERIFY(window.WaitForBoards(1));
    QCOMPARE(window.Text("Result"), QString("FAILED"));
    QVERIFY2(window.Text("ResultLine").startsWith("board 1 refused: "),
             qPrintable(window.Text("ResultLine")));
    QCOMPARE(window.Text("FailedCount"), QString("Failed: 1"));
    QCOMPARE(window.Text("WrittenCount"), QString("Written: 0"));
    QVERIFY(window.In<QPushButton>("GoOnButton")->isEnabled());
    QCOMPARE(window.dialog->focusWidget(), window.In<QPushButton>("GoOnButton"));
    QCOMPARE(window.Text("Status"), QString("board 1 failed: unplug it and go on with the next "
                                            "board, or end the run"));
    QCOMPARE(window.Unplug(), test::PatternEeprom());

    // Without the word to go on, a board that comes is left alone.
    window.Plug();
    QTest::qWait(1500);
    QCOMPARE(window.BoardsDone(), 1);
    QCOMPARE(BoardRuns(), 1);
    QCOMPARE(window.Text("Result"), QString("FAILED"));
    QCOMPARE(window.Unplug(), test::PatternEeprom());

    QVERIFY(window.Press("GoOnButton"));
    QTRY_COMPARE(window.Text("Status"),
                 "Waiting for board 2 on " + QString::fromStdString(window.link.string()));
    QVERIFY(!window.In<QPushButton>("GoOnButton")->isEnabled());
    window.Plug();
    QVERIFY(window.WaitForBoards(2));
    QCOMPARE(window.Text("Result"), QString("WRITTEN"));
    // The failed board's row went to the next board.
    QVERIFY2(window.Text("ResultLine").startsWith("board 2: written 0103200190"),
             qPrintable(window.Text("ResultLine")));
    QCOMPARE(window.Unplug(),
             Written(test::PatternEeprom(), {0x01, 0x03, 0x20, 0x01, 0x90, 0x9B, 0x9B, 0x80}));
    QCOMPARE(window.Recent().size(), 2);
    QVERIFY(window.Recent().back().startsWith("board 1 refused: "));

    QVERIFY(window.Press("StopButton"));
    QVERIFY(!window.dialog->Running());
    QVERIFY2(window.Text("Status").contains("1 board written, 1 failed, 1 rows left (the next is "
                                            "row 2)"),
             qPrintable(window.Text("Status")));
    const std::vector<nlohmann::json> log = window.Log();
    QCOMPARE(log.size(), std::size_t{2});
    QCOMPARE(Field(log[0], "result"), QString("refused"));
    QCOMPARE(Field(log[0], "boot_loader"), QString("hardware version 3, firmware version 4.4"));
    QCOMPARE(Field(log[1], "result"), QString("written"));
}

void ProductionRunDialogTest::aBoardLeftPluggedInIsNotWrittenTwice() {
    RunWindow window;
    QVERIFY(window.Press("StartButton"));
    window.Plug();
    QVERIFY(window.WaitForBoards(1));
    QTest::qWait(3000);
    QCOMPARE(BoardRuns(), 1);
    QCOMPARE(window.BoardsDone(), 1);
    QCOMPARE(window.Text("Status"), QString("Unplug board 1"));
    QCOMPARE(window.Text("Result"), QString("WRITTEN"));
    QVERIFY(window.Press("StopButton"));
    QVERIFY(!window.dialog->Running());
    QCOMPARE(window.Unplug(), Written(test::PatternEeprom(), kInitialImage));
    QCOMPARE(BoardRuns(), 1);
    QCOMPARE(window.Log().size(), std::size_t{1});
}

// An adapter that stays on the bench, its port always there: the operator puts each board on and
// says so; nothing is written between the presses.
void ProductionRunDialogTest::onAPortThatStaysEachPressWritesOneBoard() {
    RunWindow window;
    window.Plug();
    auto* arming = window.In<QComboBox>("ArmingBox");
    arming->setCurrentIndex(arming->findData(static_cast<int>(TArming::Operator)));
    QVERIFY(!window.In<QSpinBox>("SettleTime")->isEnabled());
    QVERIFY(!window.In<QPushButton>("GoOnButton")->isVisible()); // the press goes on too
    window.In<QPushButton>("StartButton")->setFocus();
    QVERIFY(window.Press("StartButton"));
    QCOMPARE(window.Text("Status"),
             "Waiting for board 1 on " + QString::fromStdString(window.link.string()));
    QTest::qWait(1500);
    QCOMPARE(BoardRuns(), 0);
    for (int board = 1; board <= 2; ++board) {
        QVERIFY(window.Press("ArmButton"));
        QVERIFY(window.WaitForBoards(board));
        QCOMPARE(window.Text("Result"), QString("WRITTEN"));
        QTRY_COMPARE(window.dialog->focusWidget(), window.In<QPushButton>("ArmButton"));
        QTest::qWait(1500);
        QCOMPARE(BoardRuns(), board);
    }
    window.In<QPushButton>("StopButton")->click();
    QVERIFY(!window.dialog->Running());
    QCOMPARE(window.Unplug(), Written(test::PatternEeprom(), kInitialImage));
    const std::vector<nlohmann::json> log = window.Log();
    QCOMPARE(log.size(), std::size_t{2});
    QCOMPARE(Field(log[1], "before"), QString("01019001909B9B80")); // the same board, again
}

void ProductionRunDialogTest::aTableWithABadRowStartsNoRun() {
    RunWindow window;
    const fs::path table = fs::path(window.dir.path().toStdString()) / "boards.csv";
    WriteFile(table, "x-angle,y-mode\n10,1/4\n20,eighth\n");
    window.In<QRadioButton>("FromTableButton")->setChecked(true);
    window.In<QLineEdit>("TableFile")->setText(QString::fromStdString(table.string()));
    window.Plug();
    window.In<QPushButton>("StartButton")->setFocus();
    const QString said = Answering("OK", [&] { QVERIFY(window.Press("StartButton")); });
    QVERIFY2(said.startsWith("The table of boards is refused, so no board is written: row 2 "
                             "(line 3), column y-mode"),
             qPrintable(said));
    QVERIFY(!window.dialog->Running());
    QVERIFY(window.In<QPushButton>("StartButton")->isEnabled());
    QTest::qWait(500);
    QCOMPARE(BoardRuns(), 0);
    fs::remove(window.link);
    QCOMPARE(window.board->Stop(), test::PatternEeprom());
}

void ProductionRunDialogTest::leavingDuringARunAsks() {
    RunWindow window;
    QVERIFY(window.Press("StartButton"));
    const QString asked =
        "A production run is going on at " + QString::fromStdString(window.link.string()) + ". ";
    // Escape, kept running: the dialog stays, the run goes on.
    QVERIFY(Answering("Keep it running", [&] {
                QTest::keyClick(window.dialog, Qt::Key_Escape);
            }).startsWith(asked + "Stop it?"));
    QVERIFY(window.dialog->isVisible());
    QVERIFY(window.dialog->Running());
    // The main window's close asks too, and keeps it so.
    QVERIFY(Answering("Keep it running", [&] {
                window.mainWindow->close();
            }).startsWith(asked + "Leaving stops it"));
    QVERIFY(window.mainWindow->isVisible());
    QVERIFY(window.dialog->Running());
    // Stopped: the dialog stays to show the run's end; a second Escape closes it.
    QVERIFY(!Answering("Stop the run", [&] {
                 QTest::keyClick(window.dialog, Qt::Key_Escape);
             }).isEmpty());
    QVERIFY(!window.dialog->Running());
    QVERIFY(window.Text("Status").startsWith("The run has ended: 0 boards written, 0 failed"));
    QVERIFY(window.dialog->isVisible());
    QTest::keyClick(window.dialog, Qt::Key_Escape);
    QVERIFY(!window.dialog->isVisible());
    QCOMPARE(BoardRuns(), 0);
}

} // namespace vardel

QTEST_MAIN(vardel::ProductionRunDialogTest)
#include "ProductionRunDialogTest.moc"
