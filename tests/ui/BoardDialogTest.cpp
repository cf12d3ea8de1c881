// The Board dialog against a real boot loader in a simulated board, through Debian's avrdude:
// what the board holds afterwards, what the dialog says (what a write will put in, the headline,
// what changed), the put-back, the refusals before avrdude starts, a silent board, Stop, closing
// during a run, the choices kept between starts and the ports found.
#include "ui/BoardDialog.h"

#include "BoardProcess.h"
#include "FormFixture.h"
#include "MessageBoxProbe.h"
#include "config/HexWriter.h"
#include "config/ImageSettings.h"
#include "config/ImageText.h"
#include "platform/posix/SysfsSerialPorts.h"
#include "support/StandInSysfs.h"
#include "ui/BoardChoices.h"
#include "ui/RestoreDialog.h"
#include "ui/TEdit.h"

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <pty.h>
#include <unistd.h>

namespace vardel {
namespace {

using test::Answering;
using test::BoardProcess;

constexpr TConfigImage kInitialImage{0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x80};
// The form's initial image but for 2400 X steps: what the board held before a write.
constexpr TConfigImage kTwentyFourHundred{0x01, 0x09, 0x60, 0x01, 0x90, 0x9B, 0x9B, 0x80};
constexpr int kRunMilliseconds = 60000;

// The EEPROM after a write of `image`: the image at 0 to 7, the rest as it was.
BoardProcess::Eeprom Written(BoardProcess::Eeprom eeprom, const TConfigImage& image) {
    std::copy(image.begin(), image.end(), eeprom.begin());
    return eeprom;
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A pseudo-terminal nothing answers on: a board that is not there.
class SilentPort {
public:
    SilentPort() {
        std::array<char, 256> name{};
        if (::openpty(&controller_, &device_, name.data(), nullptr, nullptr) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        name_ = name.data();
    }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    SilentPort(SilentPort&&) = delete;
    SilentPort& operator=(SilentPort&&) = delete;
    ~SilentPort() {
        ::close(controller_);
        ::close(device_);
    }
    [[nodiscard]] QString Name() const { return QString::fromStdString(name_); }

private:
    int controller_ = -1;
    int device_ = -1;
    std::string name_;
};

// The shown window with its Board dialog opened from the menu.
struct BoardWindow : test::FormFixture {
    TBoardDialog* dialog = nullptr;

    explicit BoardWindow(TBoardAction action = TBoardAction::Write) {
        mainWindow->OpenBoardDialog(action);
        dialog = mainWindow->findChild<TBoardDialog*>();
    }

    template <class Control> Control* In(const QString& name) const {
        return dialog->findChild<Control*>(name);
    }

    void Choose(const QString& port, const QString& part = "m328p",
                const QString& baud = "57600") const {
        auto* programmers = In<QComboBox>("ProgrammerList");
        programmers->setCurrentIndex(programmers->findData("arduino"));
        In<QComboBox>("PortBox")->setEditText(port);
        auto* parts = In<QComboBox>("PartList");
        parts->setCurrentIndex(parts->findData(part));
        In<QComboBox>("BaudBox")->setEditText(baud);
    }

    void Click(const QString& button) const {
        QTest::mouseClick(In<QPushButton>(button), Qt::LeftButton);
    }

    [[nodiscard]] bool WaitForTheEnd(int milliseconds = kRunMilliseconds) const {
        return QTest::qWaitFor([this] { return !dialog->Running(); }, milliseconds);
    }

    [[nodiscard]] QString Details() const { return In<QPlainTextEdit>("Details")->toPlainText(); }
    [[nodiscard]] QString Headline() const { return In<QLabel>("Headline")->text(); }
    [[nodiscard]] QString Preview() const { return In<QPlainTextEdit>("Preview")->toPlainText(); }
    [[nodiscard]] QString Note() const { return In<QLabel>("ProgressStep")->text(); }
    [[nodiscard]] QStringList Changes() const {
        QStringList changes;
        auto* list = In<QListWidget>("Changes");
        for (int i = 0; i < list->count(); ++i) {
            changes << list->item(i)->text();
        }
        return changes;
    }
};

// Board → Restore a backup… of the window, opened from its menu, with the backup of the write
// before chosen.
TRestoreDialog* OpenRestore(const BoardWindow& window) {
    for (QAction* action : window.mainWindow->menuBar()->findChildren<QAction*>()) {
        if (action->text() == "Re&store a backup\u2026") {
            action->trigger();
        }
    }
    auto* restore = window.dialog->findChild<TRestoreDialog*>();
    if (restore != nullptr) {
        restore->findChild<QListWidget*>("BackupList")->setCurrentRow(0);
    }
    return restore;
}

// Clicks `button` of the restore dialog and waits for its run's end.
bool RunRestoreStep(TRestoreDialog& restore, const QString& button) {
    QTest::mouseClick(restore.findChild<QPushButton*>(button), Qt::LeftButton);
    return restore.Running() &&
           QTest::qWaitFor([&restore] { return !restore.Running(); }, kRunMilliseconds);
}

QString PreviewOf(const TRestoreDialog& restore) {
    return restore.findChild<QPlainTextEdit*>("Preview")->toPlainText();
}

QString HeadlineOf(const TRestoreDialog& restore) {
    return restore.findChild<QLabel*>("Headline")->text();
}

// What the board holds, as the dialog's details show it: the settings, then the bytes.
QString HoldsText(const TConfigImage& image) {
    return QString::fromStdString(ImageSettingsText(image) + "Bytes: " + ConfigImageBytes(image));
}

} // namespace

class BoardDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void writeChangesAddressesZeroToSevenOnly();
    void putBackRestoresWhatTheWriteReplaced();
    void restoreFromTheListPutsBackTheEarlierBytes();
    void restoreRefusesABoardChangedSinceItsRead();
    void readShowsWhatTheBoardHoldsAndLeavesTheForm();
    void previewFollowsTheFormAndTouchesNoControl();
    void refusedSettingsStartNoAvrdude_data();
    void refusedSettingsStartNoAvrdude();
    void optibootIsRefusedBeforeAnyMemoryIsTouched_data();
    void optibootIsRefusedBeforeAnyMemoryIsTouched();
    void aBootLoaderNotKnownIsAskedAboutAfterASessionThatWroteNothing();
    void silentBoardIsGivenUpInTime();
    void cancelEndsAvrdudeInTheMiddleOfAWrite();
    void closingTheDialogDuringARunAsks();
    void closingTheWindowDuringARunAsksFirst();
    void aRestoreRunNamesItsStepsAndHoldsTheBoardDialog();
    void choicesAreKeptForTheNextStart();
    void portsFoundAreListedByName();
    void controlsAreNamedInFocusOrder();
    void withoutAvrdudeTheDialogSaysWhatToInstall_data();
    void withoutAvrdudeTheDialogSaysWhatToInstall();
    void menuEntryFocusesItsButton();
    void enterInAFieldStartsNothing_data();
    void enterInAFieldStartsNothing();
    void messagesCanBeCopiedAndSaved();

private: // NOLINT(readability-redundant-access-specifiers): "private slots" is moc's, not C++'s
    // The runs of avrdude at the board (those with a port), each with its process id first.
    [[nodiscard]] QStringList BoardRuns() const;
    [[nodiscard]] QStringList Backups() const;

    QTemporaryDir suiteDir_;
    std::unique_ptr<QTemporaryDir> stateDir_;
    int checksSeen_ = 0;
};

void BoardDialogTest::initTestCase() {
    QVERIFY(suiteDir_.isValid());
    // The choices go to a settings folder of the suite's own, the backups to a state folder of
    // each case's own; avrdude is reached through a script that notes each run's process id.
    qputenv("XDG_CONFIG_HOME", suiteDir_.filePath("config").toUtf8());
    const std::filesystem::path avrdude = suiteDir_.filePath("avrdude").toStdString();
    // VARDEL_TEST_STAND_IN names a stand-in that runs in avrdude's place.
    WriteFile(avrdude, "#!/bin/sh\necho \"$$ $*\" >>\"$0.runs\"\nexec "
                       "\"${VARDEL_TEST_STAND_IN:-" VARDEL_REAL_AVRDUDE "}\" \"$@\"\n");
    std::filesystem::permissions(avrdude, std::filesystem::perms::owner_all);
    qputenv("VARDEL_AVRDUDE", avrdude.c_str());
}

void BoardDialogTest::cleanup() {
    // The simulated board checks its flash below the boot loader when it ends, as a Google Test
    // expectation: a failed one fails the case here.
    const testing::TestResult& checks = testing::UnitTest::GetInstance()->ad_hoc_test_result();
    for (int i = checksSeen_; i < checks.total_part_count(); ++i) {
        QVERIFY2(!checks.GetTestPartResult(i).failed(), checks.GetTestPartResult(i).message());
    }
    checksSeen_ = checks.total_part_count();
}

void BoardDialogTest::init() {
    QFile::remove(suiteDir_.filePath("avrdude.runs"));
    QSettings("Vardel", "Vardel Configurator").clear();
    stateDir_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_STATE_HOME", stateDir_->path().toUtf8());
}

QStringList BoardDialogTest::BoardRuns() const {
    QFile file(suiteDir_.filePath("avrdude.runs"));
    QStringList runs;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
            if (line.contains(" -P ")) {
                runs << line;
            }
        }
    }
    return runs;
}

QStringList BoardDialogTest::Backups() const {
    return QDir(stateDir_->filePath("vardel/backups")).entryList(QDir::Files);
}

void BoardDialogTest::writeChangesAddressesZeroToSevenOnly() {
    const BoardWindow window;
    const BoardProcess::Eeprom before = Written(test::PatternEeprom(), kTwentyFourHundred);
    BoardProcess board(window.dir.path().toStdString(), before);
    window.Choose(QString::fromStdString(board.Port()));
    auto* angle = window.Find<TEdit>("Edit2");
    angle->setText("361"); // clamped to 360 and marked, as the button does
    window.Click("WriteButton");
    QCOMPARE(angle->text(), QString("360"));
    QCOMPARE(angle->palette().color(QPalette::Base), QColor(0xFF, 0, 0));
    QVERIFY(window.dialog->Running());
    QVERIFY(!window.In<QPushButton>("WriteButton")->isEnabled());
    QVERIFY(!window.In<QComboBox>("PortBox")->isEnabled());
    QVERIFY(!window.In<QComboBox>("PartList")->isEnabled());
    QVERIFY(window.In<QPushButton>("StopButton")->isEnabled());
    QCOMPARE(window.dialog->focusWidget(), window.In<QPushButton>("StopButton"));
    QVERIFY(window.WaitForTheEnd());

    const QStringList backups = Backups();
    QCOMPARE(backups.size(), 1);
    QVERIFY2(window.Headline().startsWith("Written and verified: 8 bytes in "),
             qPrintable(window.Headline()));
    QVERIFY(!window.In<QLabel>("HeadlineMark")->pixmap().isNull());
    QCOMPARE(window.Changes(), QStringList{"X-Axis: 2400 \u2192 400 steps"});
    QCOMPARE(window.Details(), "The board on " + QString::fromStdString(board.Port()) +
                                   " now holds:\n" + HoldsText(kInitialImage) +
                                   "\nWhat it held before is kept in " +
                                   stateDir_->filePath("vardel/backups/" + backups.front()));
    QCOMPARE(window.In<QPlainTextEdit>("Details")->accessibleDescription(), window.Details());
    QVERIFY(!window.In<QProgressBar>("Progress")->isEnabled());
    QCOMPARE(window.In<QProgressBar>("Progress")->value(), 0);
    QVERIFY(window.In<QPlainTextEdit>("MessagesLog")->toPlainText().contains("avrdude"));
    QVERIFY(window.In<QPushButton>("WriteButton")->isEnabled());
    QVERIFY(window.In<QPushButton>("PutBackButton")->isEnabled());
    QVERIFY(!window.In<QPushButton>("StopButton")->isEnabled());
    QVERIFY(window.In<QComboBox>("PortBox")->isEnabled());
    // The button's file is the button's: a write saves none.
    QVERIFY(!QFile::exists(window.ConfigPath()));
    QCOMPARE(board.Stop(), Written(before, kInitialImage));
}

void BoardDialogTest::putBackRestoresWhatTheWriteReplaced() {
    const BoardWindow window;
    const BoardProcess::Eeprom before = Written(test::PatternEeprom(), kTwentyFourHundred);
    BoardProcess board(window.dir.path().toStdString(), before);
    window.Choose(QString::fromStdString(board.Port()));
    window.Click("WriteButton");
    QVERIFY(window.WaitForTheEnd());
    QVERIFY(window.In<QPushButton>("PutBackButton")->isEnabled());
    // The port field names another board now: the put-back goes to the board the write was on.
    window.In<QComboBox>("PortBox")->setEditText("/dev/ttyUSB9");
    window.Click("PutBackButton");
    QVERIFY(window.dialog->Running());
    QVERIFY(window.WaitForTheEnd());
    QVERIFY2(window.Headline().startsWith("Put back and verified: 8 bytes in "),
             qPrintable(window.Headline()));
    QCOMPARE(window.Changes(), QStringList{"X-Axis: 400 \u2192 2400 steps"});
    QVERIFY(!window.In<QPushButton>("PutBackButton")->isEnabled());
    QCOMPARE(BoardRuns().size(), 2);
    QVERIFY(BoardRuns().back().contains(" -P " + QString::fromStdString(board.Port()) + " "));
    QCOMPARE(board.Stop(), before); // the flash is checked at the board's end too
}

void BoardDialogTest::restoreFromTheListPutsBackTheEarlierBytes() {
    const BoardWindow window;
    const BoardProcess::Eeprom before = Written(test::PatternEeprom(), kTwentyFourHundred);
    BoardProcess board(window.dir.path().toStdString(), before);
    const QString port = QString::fromStdString(board.Port());
    window.Choose(port);
    window.Click("WriteButton");
    QVERIFY(window.WaitForTheEnd());
    TRestoreDialog* restore = OpenRestore(window);
    QVERIFY(restore != nullptr && restore->isVisible());
    auto* list = restore->findChild<QListWidget*>("BackupList");
    QCOMPARE(list->count(), 1);
    const QString row = list->item(0)->text();
    QVERIFY2(row.contains("   m328p   1024 bytes, 0 to 7: 01096001909B9B80, a configuration (X "
                          "2400 steps, Y 400 steps)"),
             qPrintable(row));
    QVERIFY(PreviewOf(*restore).startsWith("Read the board first"));
    QVERIFY(!restore->findChild<QPushButton*>("RestoreButton")->isEnabled());

    QVERIFY(RunRestoreStep(*restore, "ReadButton"));
    QVERIFY2(HeadlineOf(*restore).startsWith("Read: 1024 bytes in "),
             qPrintable(HeadlineOf(*restore)));
    QCOMPARE(PreviewOf(*restore), "Restore changes at addresses 0 to 7 of the board on " + port +
                                      ":\nX-Axis: 400 \u2192 2400 steps");
    QVERIFY(RunRestoreStep(*restore, "RestoreButton"));
    QVERIFY2(HeadlineOf(*restore).startsWith("Restored and verified: 8 bytes in "),
             qPrintable(HeadlineOf(*restore)));
    // Every address only after a question; No leaves the board as it is.
    const QString asked = Answering("Do not restore", [restore] {
        QTest::mouseClick(restore->findChild<QPushButton*>("RestoreWholeButton"), Qt::LeftButton);
    });
    QVERIFY2(asked.startsWith("Restore every address puts back all 1024 bytes of the backup of "),
             qPrintable(asked));
    QVERIFY(!restore->Running());
    QCOMPARE(BoardRuns().size(), 3);
    QCOMPARE(board.Stop(), before); // the flash is checked at the board's end too
}

void BoardDialogTest::restoreRefusesABoardChangedSinceItsRead() {
    const BoardWindow window;
    constexpr TConfigImage held{0x01, 0x0C, 0x80, 0x01, 0x90, 0x9B, 0x9B, 0x80};
    BoardProcess board(window.dir.path().toStdString(), Written(test::PatternEeprom(), held));
    window.Choose(QString::fromStdString(board.Port()));
    window.Click("WriteButton");
    QVERIFY(window.WaitForTheEnd());
    TRestoreDialog* restore = OpenRestore(window);
    QVERIFY(restore != nullptr);
    QVERIFY(RunRestoreStep(*restore, "ReadButton"));
    QVERIFY(restore->findChild<QPushButton*>("RestoreButton")->isEnabled());

    // The board changes after the read the preview was made from: a write of 2400 X steps.
    auto* revolutions = window.Find<TEdit>("Edit1");
    revolutions->selectAll();
    QTest::keyClicks(revolutions, "5");
    QTRY_VERIFY(window.Preview().contains("X-Axis: 2400 steps"));
    window.Click("WriteButton");
    QVERIFY(window.WaitForTheEnd());
    QVERIFY(window.Headline().startsWith("Written and verified"));

    QVERIFY(RunRestoreStep(*restore, "RestoreButton"));
    QVERIFY2(HeadlineOf(*restore).startsWith("Nothing restored: "),
             qPrintable(HeadlineOf(*restore)));
    QVERIFY(PreviewOf(*restore).startsWith("Read the board first"));
    QCOMPARE(board.Stop(), Written(test::PatternEeprom(), kTwentyFourHundred));
}

void BoardDialogTest::readShowsWhatTheBoardHoldsAndLeavesTheForm() {
    const BoardWindow window(TBoardAction::Read);
    constexpr TConfigImage held{0x01, 0x0C, 0x80, 0x01, 0x90, 0x9B, 0x9B, 0x80};
    BoardProcess board(window.dir.path().toStdString(), Written(test::PatternEeprom(), held));
    window.Choose(QString::fromStdString(board.Port()));
    window.Click("ReadButton");
    QVERIFY(window.WaitForTheEnd());
    QVERIFY2(window.Headline().startsWith("Read: 1024 bytes in "), qPrintable(window.Headline()));
    QCOMPARE(window.Details(), "The board on " + QString::fromStdString(board.Port()) +
                                   " holds:\n" + HoldsText(held));
    QCOMPARE(window.Changes(), QStringList());
    QVERIFY(!window.In<QPushButton>("PutBackButton")->isEnabled());
    QCOMPARE(window.Find<QComboBox>("ComboBox5")->currentIndex(), 1); // the form's own, not 1/16
    QVERIFY(Backups().isEmpty());
    QCOMPARE(board.Stop(), Written(test::PatternEeprom(), held));
}

void BoardDialogTest::previewFollowsTheFormAndTouchesNoControl() {
    const BoardWindow window;
    QCOMPARE(window.Preview(), "Write puts into addresses 0 to 7:\n" + HoldsText(kInitialImage));
    auto* revolutions = window.Find<TEdit>("Edit1");
    revolutions->selectAll();
    QTest::keyClicks(revolutions, "5"); // 5 revolutions and 360° in half steps: 2400 steps
    QTRY_VERIFY(window.Preview().contains("X-Axis: 2400 steps, acceleration 100"));
    QCOMPARE(window.Preview(),
             "Write puts into addresses 0 to 7:\n" + HoldsText(kTwentyFourHundred));

    // An angle out of range shows clamped, as the button would write it, but the entry keeps
    // what the user typed, unmarked.
    auto* angle = window.Find<TEdit>("Edit2");
    const QColor unmarked = angle->palette().color(QPalette::Base);
    angle->setText("361");
    QTRY_VERIFY(window.Preview().contains("X-Axis: 2400 steps"));
    QCOMPARE(angle->text(), QString("361"));
    QCOMPARE(angle->palette().color(QPalette::Base), unmarked);

    // A setting the button refuses: Write is off and the preview says why.
    window.Choose("/dev/ttyUSB0");
    angle->setText("");
    QTRY_VERIFY(window.Preview().startsWith("Write puts nothing into the board now: "));
    QVERIFY(window.Preview().contains("'' ist kein gültiger Integerwert."));
    QVERIFY(!window.In<QPushButton>("WriteButton")->isEnabled());
    QVERIFY(window.In<QPushButton>("ReadButton")->isEnabled());
    QVERIFY(!QFile::exists(window.ConfigPath()));
}

void BoardDialogTest::refusedSettingsStartNoAvrdude_data() {
    QTest::addColumn<QString>("entry"); // a form's entry and its text, or none
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("baud");
    QTest::addColumn<QString>("preview"); // the form's refusal in the preview, or none
    QTest::addColumn<QString>("note");    // why no run can start, or none
    QTest::newRow("form: revolutions not a number") << "Edit4"
                                                    << "zwei"
                                                    << "/dev/ttyUSB0"
                                                    << ""
                                                    << "'zwei' ist kein gültiger Integerwert."
                                                    << "";
    QTest::newRow("form: step count too large")
        << "Edit4"
        << "200"
        << "/dev/ttyUSB0"
        << ""
        << "Y-Axis: the step count 80400 is outside the allowed range 0 to 65535."
        << "";
    QTest::newRow("baud not a number") << ""
                                       << ""
                                       << "/dev/ttyUSB0"
                                       << "fast"
                                       << ""
                                       << "the baud rate \"fast\" is not a positive number.";
    QTest::newRow("baud zero") << ""
                               << ""
                               << "/dev/ttyUSB0"
                               << "0"
                               << ""
                               << "the baud rate \"0\" is not a positive number.";
    QTest::newRow("baud negative") << ""
                                   << ""
                                   << "/dev/ttyUSB0"
                                   << "-57600"
                                   << ""
                                   << "the baud rate \"-57600\" is not a positive number.";
    QTest::newRow("no port") << ""
                             << ""
                             << " "
                             << ""
                             << ""
                             << "no port given.";
    QTest::newRow("port like an option")
        << ""
        << ""
        << "-U"
        << ""
        << ""
        << R"(the port "-U" begins with "-", which avrdude would take for an option.)";
}

void BoardDialogTest::refusedSettingsStartNoAvrdude() {
    QFETCH(QString, entry);
    QFETCH(QString, text);
    QFETCH(QString, port);
    QFETCH(QString, baud);
    QFETCH(QString, preview);
    QFETCH(QString, note);
    const BoardWindow window;
    if (!entry.isEmpty()) {
        window.Find<TEdit>(entry)->setText(text);
    }
    window.Choose(port, "m328p", baud);
    if (preview.isEmpty()) {
        QTRY_VERIFY(window.Preview().startsWith("Write puts into addresses 0 to 7:"));
    } else {
        QTRY_VERIFY2(window.Preview().contains(preview), qPrintable(window.Preview()));
    }
    QCOMPARE(window.Note(), note);
    QVERIFY(!window.In<QPushButton>("WriteButton")->isEnabled());
    QCOMPARE(window.In<QPushButton>("ReadButton")->isEnabled(), note.isEmpty());
    // Neither the button nor Enter starts a run, and no message box opens.
    const auto shown = test::CaptureMessageBox([&] {
        window.Click("WriteButton");
        QTest::keyClick(window.In<QComboBox>("PortBox")->lineEdit(), Qt::Key_Return);
    });
    QVERIFY(!shown);
    QVERIFY(!window.dialog->Running());
    QCOMPARE(BoardRuns(), QStringList());
    QVERIFY(Backups().isEmpty());
    QVERIFY(!QFile::exists(window.ConfigPath()));
}

void BoardDialogTest::optibootIsRefusedBeforeAnyMemoryIsTouched_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("headline");
    QTest::newRow("write") << "WriteButton"
                           << "write EEPROM"
                           << "Nothing written";
    QTest::newRow("read") << "ReadButton"
                          << "read EEPROM"
                          << "Nothing read";
}

void BoardDialogTest::optibootIsRefusedBeforeAnyMemoryIsTouched() {
    QFETCH(QString, button);
    QFETCH(QString, refusal);
    QFETCH(QString, headline);
    const BoardWindow window;
    BoardProcess board(window.dir.path().toStdString(), test::PatternEeprom(),
                       BoardProcess::TBootLoader::Optiboot);
    const QString port = QString::fromStdString(board.Port());
    window.Choose(port, "m328p", QString::fromStdString(board.Baud()));
    // A boot loader known to go wrong is refused, not asked about.
    const auto asked = test::CaptureMessageBox([&] {
        window.Click(button);
        QVERIFY(window.WaitForTheEnd());
        QTest::qWait(100);
    });
    QVERIFY(!asked);
    QVERIFY(!window.dialog->View().Question);
    QVERIFY2(window.Details().startsWith("the boot loader on " + port +
                                         " is Optiboot 4.4 (hardware version 3, firmware version "
                                         "4.4), which cannot " +
                                         refusal),
             qPrintable(window.Details()));
    QVERIFY2(window.Headline().startsWith(headline + ": the boot loader on " + port +
                                          " is Optiboot 4.4, "),
             qPrintable(window.Headline()));
    // The advice is in the window's words, not the command line's.
    QVERIFY2(!window.Details().contains("--"), qPrintable(window.Details()));
    // One session, ended at its terminal's first prompt: no backup was even begun.
    const QStringList runs = BoardRuns();
    QCOMPARE(runs.size(), 1);
    QVERIFY(runs.front().contains(" -t "));
    QVERIFY(Backups().isEmpty());
    QCOMPARE(board.Stop(), test::PatternEeprom());
}

void BoardDialogTest::aBootLoaderNotKnownIsAskedAboutAfterASessionThatWroteNothing() {
    // ATmegaBOOT through a stand-in avrdude that makes it answer with a firmware version no boot
    // loader known has.
    qputenv("VARDEL_TEST_STAND_IN", VARDEL_AVRDUDE_IN_OTHER_WORDS);
    qputenv("AVRDUDE_WORDS", "unknown-boot-loader");
    qputenv("AVRDUDE_REAL", VARDEL_REAL_AVRDUDE);
    const auto restore = qScopeGuard([] { qunsetenv("VARDEL_TEST_STAND_IN"); });
    const BoardWindow window;
    const BoardProcess::Eeprom before = Written(test::PatternEeprom(), kTwentyFourHundred);
    BoardProcess board(window.dir.path().toStdString(), before);
    const QString port = QString::fromStdString(board.Port());
    window.Choose(port);
    // Writes, and waits until `runs` sessions have ended and no question is left.
    const auto writeAnswering = [&window, this](const QString& answer, qsizetype runs) {
        return Answering(answer, [&] {
            window.Click("WriteButton");
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return BoardRuns().size() == runs && !window.dialog->Running() &&
                           !window.dialog->View().Question;
                },
                kRunMilliseconds));
        });
    };
    const QString question =
        "The boot loader on " + port +
        " answers with hardware version 2, firmware version 1.99, which this tool does not know. "
        "Some boot loaders take EEPROM for flash and would write the configuration over the "
        "controller's firmware. Nothing was written. Do you know that this boot loader reads and "
        "writes EEPROM right?";
    QCOMPARE(writeAnswering("It does not", 1), question);
    QVERIFY2(window.Headline().startsWith("Nothing written: "), qPrintable(window.Headline()));
    QVERIFY(window.In<QPushButton>("WriteButton")->isEnabled());
    QVERIFY(Backups().isEmpty());

    // Vouched for: a session of its own writes, for this boot loader's answer alone.
    QCOMPARE(writeAnswering("It does: write through it", 3), question);
    QVERIFY2(window.Headline().startsWith("Written and verified: 8 bytes in "),
             qPrintable(window.Headline()));
    QCOMPARE(window.Changes(), QStringList{"X-Axis: 2400 \u2192 400 steps"});
    QCOMPARE(Backups().size(), 1);
    QCOMPARE(board.Stop(), Written(before, kInitialImage));
}

void BoardDialogTest::silentBoardIsGivenUpInTime() {
    const BoardWindow window;
    const SilentPort port;
    window.Choose(port.Name());
    QElapsedTimer clock;
    clock.start();
    window.Click("WriteButton");
    // The step is named, the seconds count, and the bar moves with no fraction to show.
    QTRY_VERIFY_WITH_TIMEOUT(window.Note().contains(", giving up after 18 s)"), 10000);
    QVERIFY2(window.Note().startsWith("Waiting for the board on " + port.Name() + " to answer ("),
             qPrintable(window.Note()));
    QCOMPARE(window.In<QProgressBar>("Progress")->maximum(), 0);
    const QString counted = window.Note();
    QTRY_VERIFY(window.Note() != counted || !window.dialog->Running());
    QVERIFY(window.WaitForTheEnd());
    // Given up by the tool itself, well before the test's own limit.
    QVERIFY2(clock.elapsed() < 40000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(window.Headline().startsWith("Nothing written: the board on " + port.Name()),
             qPrintable(window.Headline()));
    QVERIFY(window.Details().contains(port.Name()));
    QVERIFY(Backups().isEmpty()); // the boot loader's question comes before any backup
}

void BoardDialogTest::cancelEndsAvrdudeInTheMiddleOfAWrite() {
    const BoardWindow window;
    BoardProcess board(window.dir.path().toStdString(), test::PatternEeprom());
    window.Choose(QString::fromStdString(board.Port()));
    // Stop while the session reads the whole EEPROM (its first bar), before the backup is kept:
    // avrdude is ended, and nothing is written.
    auto* stop = window.In<QPushButton>("StopButton");
    QString stepStopped;
    connect(window.In<QProgressBar>("Progress"), &QProgressBar::valueChanged, stop,
            [&window, &stepStopped, stop](int value) {
                if (value > 0 && window.Note().startsWith("Reading the EEPROM for the backup") &&
                    stop->isEnabled()) {
                    stop->click();
                    stepStopped = window.Note();
                }
            });
    window.Click("WriteButton");
    QVERIFY(window.WaitForTheEnd());
    QVERIFY2(stepStopped.startsWith("Stopping: nothing is written"), qPrintable(stepStopped));
    QCOMPARE(stop->shortcut(), QKeySequence("Alt+S"));
    QVERIFY2(
        window.Details().startsWith("stopped by the user; nothing was written to the board on " +
                                    QString::fromStdString(board.Port())),
        qPrintable(window.Details()));
    QVERIFY(window.Headline().startsWith("Nothing written: stopped by the user, "));
    const QStringList runs = BoardRuns();
    QVERIFY(!runs.isEmpty());
    const auto pid = static_cast<pid_t>(runs.back().section(' ', 0, 0).toInt());
    QCOMPARE(::kill(pid, 0), -1);
    QCOMPARE(errno, ESRCH);
    QVERIFY(Backups().isEmpty());
    QCOMPARE(board.Stop(), test::PatternEeprom());
}

void BoardDialogTest::closingTheDialogDuringARunAsks() {
    const BoardWindow window;
    const SilentPort port;
    window.Choose(port.Name());
    window.Click("WriteButton");
    QTRY_VERIFY(!BoardRuns().isEmpty());
    const QString question = "A run still writes the board on " + port.Name() +
                             ". Stop it, or keep it running with the dialog closed (the main "
                             "window shows it)?";
    // Escape, kept running: the dialog closes, the main window shows the run.
    const QSize windowSize = window.mainWindow->size();
    QCOMPARE(Answering("Keep it running", [&] { QTest::keyClick(window.dialog, Qt::Key_Escape); }),
             question);
    QVERIFY(!window.dialog->isVisible());
    QVERIFY(window.dialog->Running());
    auto* status = window.mainWindow->findChild<QLabel*>("BoardStatus");
    QVERIFY(status != nullptr && status->isVisible());
    QVERIFY2(status->text().startsWith("Writing the board on " + port.Name() + ": "),
             qPrintable(status->text()));
    QCOMPARE(window.mainWindow->Form().geometry().topLeft().y(),
             window.mainWindow->menuBar()->height());
    QCOMPARE(window.mainWindow->Form().size(), QSize(216, 424));

    // Opened again, the dialog shows the run, and the main window is as it was.
    window.mainWindow->OpenBoardDialog(TBoardAction::Write);
    QVERIFY(!window.mainWindow->statusBar()->isVisible());
    QTRY_COMPARE(window.mainWindow->size(), windowSize);
    // Close, stopped: the dialog stays to show what the stop left the board with.
    QCOMPARE(Answering("Stop the run", [&] { window.Click("CloseButton"); }), question);
    QVERIFY(window.dialog->isVisible());
    QVERIFY(window.WaitForTheEnd());
    QVERIFY2(window.Details().startsWith("stopped by the user; nothing was written"),
             qPrintable(window.Details()));
    // No run: Close closes at once.
    QCOMPARE(Answering("Stop the run", [&] { window.Click("CloseButton"); }), QString());
    QVERIFY(!window.dialog->isVisible());
}

// A restore's read of a board that does not answer: its steps are named, the Board dialog starts
// nothing meanwhile and says why, and closing the restore asks as the Board dialog does.
void BoardDialogTest::aRestoreRunNamesItsStepsAndHoldsTheBoardDialog() {
    WriteFile(
        stateDir_->filePath("vardel/backups/2026-12-25_09-05-03_m328p_ttyUSB1.eep").toStdString(),
        IntelHexText(Written(test::PatternEeprom(), kTwentyFourHundred)));
    const BoardWindow window;
    const SilentPort port;
    window.Choose(port.Name());
    TRestoreDialog* restore = OpenRestore(window);
    QVERIFY(restore != nullptr);
    QTest::mouseClick(restore->findChild<QPushButton*>("ReadButton"), Qt::LeftButton);
    QVERIFY(restore->Running());
    auto* step = restore->findChild<QLabel*>("ProgressStep");
    QTRY_VERIFY2(
        step->text().startsWith("Waiting for the board on " + port.Name() + " to answer (1 s"),
        qPrintable(step->text()));
    QVERIFY(restore->findChild<QProgressBar*>("Progress")->isEnabled());
    QVERIFY(!window.In<QPushButton>("WriteButton")->isEnabled());
    QVERIFY(!window.In<QPushButton>("ReadButton")->isEnabled());
    QVERIFY2(window.Note().startsWith("Reading the board on " + port.Name() + ": "),
             qPrintable(window.Note()));

    // Escape, kept running: the restore dialog closes, the run goes on; with the Board dialog
    // closed too, the main window shows it.
    const QString question = "A run still reads the board on " + port.Name() +
                             ". Stop it, or keep it running with the dialog closed (the main "
                             "window shows it)?";
    QCOMPARE(Answering("Keep it running", [&] { QTest::keyClick(restore, Qt::Key_Escape); }),
             question);
    QVERIFY(!restore->isVisible() && restore->Running());
    QTest::keyClick(window.dialog, Qt::Key_Escape);
    QVERIFY(!window.dialog->isVisible());
    auto* status = window.mainWindow->findChild<QLabel*>("BoardStatus");
    QTRY_VERIFY(status != nullptr && status->isVisible());
    QVERIFY2(status->text().startsWith("Reading the board on " + port.Name() + ": "),
             qPrintable(status->text()));

    // Opened again and closed, stopped: the dialog stays to show the stop's end.
    OpenRestore(window);
    QCOMPARE(Answering("Stop the run",
                       [&] {
                           QTest::mouseClick(restore->findChild<QPushButton*>("CloseButton"),
                                             Qt::LeftButton);
                       }),
             question);
    QVERIFY(restore->isVisible());
    QVERIFY(QTest::qWaitFor([restore] { return !restore->Running(); }, kRunMilliseconds));
    QVERIFY2(HeadlineOf(*restore).startsWith("Nothing read: stopped by the user"),
             qPrintable(HeadlineOf(*restore)));
    QVERIFY(!restore->findChild<QProgressBar*>("Progress")->isEnabled());
    window.mainWindow->OpenBoardDialog(TBoardAction::Write);
    QTRY_VERIFY(window.In<QPushButton>("WriteButton")->isEnabled());
}

void BoardDialogTest::closingTheWindowDuringARunAsksFirst() {
    const BoardWindow window;
    const SilentPort port;
    window.Choose(port.Name());
    window.Click("WriteButton");
    QTRY_VERIFY(!BoardRuns().isEmpty());
    const QString question = "A run still writes the board on " + port.Name() +
                             ". Leaving stops it: nothing is written when it is stopped before "
                             "its write, and a write that has begun is let finish and checked "
                             "first.";
    QCOMPARE(Answering("Keep it running", [&] { window.mainWindow->close(); }), question);
    QVERIFY(window.mainWindow->isVisible());
    QVERIFY(window.dialog->Running());

    QCOMPARE(Answering("Stop the run and leave", [&] { window.mainWindow->close(); }), question);
    QVERIFY(!window.mainWindow->isVisible());
    QVERIFY(!window.dialog->Running());
    const auto pid = static_cast<pid_t>(BoardRuns().back().section(' ', 0, 0).toInt());
    QCOMPARE(::kill(pid, 0), -1);
    QCOMPARE(errno, ESRCH);
}

void BoardDialogTest::choicesAreKeptForTheNextStart() {
    {
        const BoardWindow window(TBoardAction::Read);
        BoardProcess board(window.dir.path().toStdString(), test::PatternEeprom());
        window.Choose(QString::fromStdString(board.Port()), "m328p", "57600");
        window.In<QCheckBox>("MessagesToggle")->setChecked(true);
        window.Click("ReadButton");
        QVERIFY(window.WaitForTheEnd());
        QCOMPARE(LoadBoardChoices().Port, QString::fromStdString(board.Port()));
    }
    const QString kept = QFile::exists(suiteDir_.filePath("config/Vardel/Vardel Configurator.conf"))
                             ? "kept"
                             : "not kept";
    QCOMPARE(kept, QString("kept"));
    const BoardWindow window;
    QCOMPARE(window.In<QComboBox>("ProgrammerList")->currentData().toString(), QString("arduino"));
    QVERIFY(window.In<QComboBox>("PortBox")->currentText().startsWith("/dev/pts/"));
    QCOMPARE(window.In<QComboBox>("PartList")->currentData().toString(), QString("m328p"));
    QCOMPARE(window.In<QComboBox>("BaudBox")->currentText(), QString("57600"));
    QVERIFY(window.In<QCheckBox>("MessagesToggle")->isChecked());
    QVERIFY(window.In<QPlainTextEdit>("MessagesLog")->isVisible());
    // The form's settings are not among them, nor anything about the boot loader.
    QSettings settings("Vardel", "Vardel Configurator");
    QCOMPARE(settings.childGroups(), QStringList{"Board"});
    settings.beginGroup("Board");
    QCOMPARE(settings.childKeys(),
             (QStringList{"Baud", "MessagesShown", "Part", "Port", "Programmer"}));
}

void BoardDialogTest::portsFoundAreListedByName() {
    // A stand-in of the kernel's device tree: an FTDI adapter with its USB attributes; later a
    // device file the tree does not describe.
    const QTemporaryDir tree;
    test::StandInSysfs system(tree.path().toStdString());
    system.AddUsbSerialTty(system.AddUsbDevice("1-2", {{"idVendor", "0403"},
                                                       {"idProduct", "6001"},
                                                       {"manufacturer", "FTDI"},
                                                       {"product", "FT232R USB UART"},
                                                       {"serial", "A1B2C3"}}),
                           "1-2:1.0", "ttyUSB0");
    const std::filesystem::path dev = system.Dev();
    bool plugged = false;
    const auto ports = [&] {
        return plugged ? SerialPortsUnder(system.Sys(), dev) : std::vector<TSerialPort>{};
    };
    const TBoardDialog::TFormSource noForm{[] { return TImagePreview{}; },
                                           [] {
                                               return std::optional<TConfigImage>();
                                           }};
    TBoardDialog dialog(noForm, ports);
    auto* port = dialog.findChild<QComboBox*>("PortBox");
    auto* note = dialog.findChild<QLabel*>("NoPortNote");
    dialog.Open(TBoardAction::Read);
    QCOMPARE(port->count(), 0);
    QVERIFY(note->isVisible());
    QVERIFY(note->text().contains("dialout"));
    const QSize withNote = dialog.size();

    // The one port found is chosen, as none was kept.
    plugged = true;
    QTest::mouseClick(dialog.findChild<QPushButton*>("RefreshButton"), Qt::LeftButton);
    const QString usbName = QString::fromStdString((dev / "ttyUSB0").string());
    QCOMPARE(port->count(), 1);
    QCOMPARE(port->currentText(), usbName + " \u2014 FTDI FT232R USB UART (A1B2C3)");
    // The note's place is kept: nothing below it moves.
    QVERIFY(!note->isVisible());
    QCOMPARE(dialog.size(), withNote);

    system.AddDeviceFile("ttyACM0");
    QTest::mouseClick(dialog.findChild<QPushButton*>("RefreshButton"), Qt::LeftButton);
    const QString acmName = QString::fromStdString((dev / "ttyACM0").string());
    QCOMPARE(port->count(), 2);
    QCOMPARE(port->itemText(0), acmName);
    QCOMPARE(port->itemText(1), usbName + " \u2014 FTDI FT232R USB UART (A1B2C3)");

    // The port picked from the list is its name, and stays picked when the list is read again.
    QCOMPARE(port->currentIndex(), 1);
    auto* parts = dialog.findChild<QComboBox*>("PartList");
    parts->setCurrentIndex(parts->findData("m328p"));
    dialog.Open(TBoardAction::Read);
    QCOMPARE(port->currentIndex(), 1);
    QTest::mouseClick(dialog.findChild<QPushButton*>("ReadButton"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !dialog.Running(); }, kRunMilliseconds));
    QCOMPARE(LoadBoardChoices().Port, usbName);
    QCOMPARE(BoardRuns().size(), 1);
    QVERIFY(BoardRuns().front().contains(" -P " + usbName + " "));
}

void BoardDialogTest::controlsAreNamedInFocusOrder() {
    const BoardWindow window;
    window.Choose("/dev/ttyUSB0");
    window.In<QCheckBox>("MessagesToggle")->setChecked(true);
    QVERIFY(QTest::qWaitForWindowActive(window.dialog));
    window.In<QComboBox>("ProgrammerList")->setFocus();
    // What a screen reader says of each control that Tab reaches, from the first on (Put back and
    // Stop are off, and the changes hidden, before any write).
    const QStringList expected{"Programmer",
                               "Port",
                               "Refresh",
                               "Part",
                               "Baud rate",
                               "What Write puts in",
                               "Write to board",
                               "Read board",
                               "Close",
                               "Details",
                               "Show avrdude's messages",
                               "Copy avrdude's messages",
                               "Save avrdude's messages",
                               "avrdude's messages",
                               "Programmer"};
    QStringList visited;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QWidget* focused = QApplication::focusWidget();
        // An editable list's entry field speaks for its list.
        if (auto* list = qobject_cast<QComboBox*>(focused->parentWidget())) {
            focused = list;
        }
        // A button is named by its text (a list's accessible name on Linux is its value).
        visited << (focused->accessibleName().isEmpty()
                        ? QAccessible::queryAccessibleInterface(focused)->text(QAccessible::Name)
                        : focused->accessibleName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, expected);
    // The blank baud rate is named for what it means.
    QCOMPARE(window.In<QComboBox>("BaudBox")->lineEdit()->placeholderText(),
             QString("The programmer's own"));
}

void BoardDialogTest::withoutAvrdudeTheDialogSaysWhatToInstall_data() {
    QTest::addColumn<QByteArray>("named"); // VARDEL_AVRDUDE, or empty for none
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("said"); // the start of what the dialog says
    QTest::newRow("none on PATH") << QByteArray() << QByteArray("/nonexistent")
                                  << "avrdude, the programmer software that writes the board, "
                                     "was not found beside this program";
    QTest::newRow("named but not there")
        << QByteArray("/nonexistent/avrdude") << qgetenv("PATH")
        << "/nonexistent/avrdude cannot be started: No such file or directory.";
}

void BoardDialogTest::withoutAvrdudeTheDialogSaysWhatToInstall() {
    QFETCH(QByteArray, named);
    QFETCH(QByteArray, path);
    QFETCH(QString, said);
    const QByteArray avrdude = qgetenv("VARDEL_AVRDUDE");
    const QByteArray searched = qgetenv("PATH");
    qputenv("VARDEL_AVRDUDE", named);
    qputenv("PATH", path);
    const BoardWindow window;
    qputenv("VARDEL_AVRDUDE", avrdude);
    qputenv("PATH", searched);
    window.Choose("/dev/ttyUSB0");
    QVERIFY2(window.Note().startsWith(said), qPrintable(window.Note()));
    QCOMPARE(window.In<QComboBox>("ProgrammerList")->count(), 0);
    QVERIFY(!window.In<QPushButton>("WriteButton")->isEnabled());
    QVERIFY(!window.In<QPushButton>("ReadButton")->isEnabled());
}

void BoardDialogTest::menuEntryFocusesItsButton() {
    SaveBoardChoices({"arduino", "/dev/ttyUSB0", "m328p", ""});
    for (const TBoardAction action : {TBoardAction::Write, TBoardAction::Read}) {
        const BoardWindow window(action);
        QCOMPARE(window.dialog->windowTitle(), QString("Board"));
        QVERIFY(window.dialog->isVisible());
        QVERIFY(!window.dialog->isModal());
        QVERIFY(QTest::qWaitForWindowActive(window.dialog));
        const QString focused = action == TBoardAction::Write ? "WriteButton" : "ReadButton";
        QCOMPARE(window.dialog->focusWidget(), window.In<QPushButton>(focused));
        // No button is the default, nor presses itself on Enter.
        for (auto* button : window.dialog->findChildren<QPushButton*>()) {
            QVERIFY2(!button->isDefault() && !button->autoDefault(),
                     qPrintable(button->objectName()));
        }
        QVERIFY(!window.In<QPlainTextEdit>("MessagesLog")->isVisible());
        // The menu's other entry brings the same dialog to front.
        window.mainWindow->OpenBoardDialog(TBoardAction::Read);
        QCOMPARE(window.mainWindow->findChildren<TBoardDialog*>().size(), 1);
    }
    // No part is guessed: Write and Read wait for one.
    QSettings("Vardel", "Vardel Configurator").clear();
    const BoardWindow window;
    QCOMPARE(window.In<QComboBox>("PartList")->currentIndex(), -1);
    QCOMPARE(window.In<QComboBox>("PartList")->itemData(0).toString(), QString("m328p"));
    QVERIFY(!window.In<QPushButton>("WriteButton")->isEnabled());
    QVERIFY(!window.In<QPushButton>("ReadButton")->isEnabled());
    QCOMPARE(window.Note(), QString("Choose the controller's chip in Part."));
}

void BoardDialogTest::enterInAFieldStartsNothing_data() {
    QTest::addColumn<QString>("field");
    QTest::newRow("port") << "PortBox";
    QTest::newRow("baud rate") << "BaudBox";
}

void BoardDialogTest::enterInAFieldStartsNothing() {
    QFETCH(QString, field);
    const BoardWindow window;
    BoardProcess board(window.dir.path().toStdString(), test::PatternEeprom());
    window.Choose(QString::fromStdString(board.Port()));
    QVERIFY(window.In<QPushButton>("WriteButton")->isEnabled());
    QLineEdit* typed = window.In<QComboBox>(field)->lineEdit();
    typed->setFocus();
    QTest::keyClick(typed, Qt::Key_Return);
    QTest::keyClick(typed, Qt::Key_Enter);
    QTest::qWait(300);
    QVERIFY(!window.dialog->Running());
    QVERIFY(window.dialog->isVisible());
    QCOMPARE(BoardRuns(), QStringList());
    QCOMPARE(board.Stop(), test::PatternEeprom());
}

void BoardDialogTest::messagesCanBeCopiedAndSaved() {
    const BoardWindow window;
    window.Choose(window.dir.filePath("no-such-port"));
    window.In<QCheckBox>("MessagesToggle")->setChecked(true);
    window.Click("ReadButton");
    QVERIFY(window.WaitForTheEnd());
    const QString messages = window.In<QPlainTextEdit>("MessagesLog")->toPlainText();
    QVERIFY(messages.contains("avrdude"));
    window.Click("CopyMessagesButton");
    QCOMPARE(QGuiApplication::clipboard()->text(), messages);

    const QString saved = window.dir.filePath("messages.txt");
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, [&] {
        if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            files->selectFile(saved);
            QMetaObject::invokeMethod(files, "accept");
        }
    });
    poll.start();
    window.Click("SaveMessagesButton");
    poll.stop();
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), messages);
}

} // namespace vardel

QTEST_MAIN(vardel::BoardDialogTest)
#include "BoardDialogTest.moc"
