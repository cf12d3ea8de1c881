// The Board dialog against a real boot loader in a simulated board, through Debian's avrdude:
// what the board holds afterwards, what the dialog says, the refusals before avrdude starts, a
// silent board, Cancel, the choices kept between starts and the ports found.
#include "ui/BoardDialog.h"

#include "BoardProcess.h"
#include "FormFixture.h"
#include "MessageBoxProbe.h"
#include "config/ImageText.h"
#include "platform/posix/SysfsSerialPorts.h"
#include "support/StandInSysfs.h"
#include "ui/BoardChoices.h"
#include "ui/TEdit.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <pty.h>
#include <unistd.h>

namespace vardel {
namespace {

using test::BoardProcess;

constexpr auto kInitialShown = "driver:      \"bipolar    [L298]\" (code 0)\n"
                               "homing:      \"simultaneous\" (code 0)\n"
                               "resolution:  \"16 bit\" (code 1)\n"
                               "X-Axis:      400 steps, acceleration 100\n"
                               "Y-Axis:      400 steps, acceleration 100\n"
                               "bytes:       01019001909B9B80\n";
constexpr TConfigImage kInitialImage{0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x80};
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

    [[nodiscard]] QString Result() const { return In<QPlainTextEdit>("Result")->toPlainText(); }
};

} // namespace

class BoardDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void writeChangesAddressesZeroToSevenOnly();
    void readShowsWhatTheBoardHoldsAndLeavesTheForm();
    void refusedSettingsStartNoAvrdude_data();
    void refusedSettingsStartNoAvrdude();
    void optibootIsRefusedBeforeAnyMemoryIsTouched_data();
    void optibootIsRefusedBeforeAnyMemoryIsTouched();
    void silentBoardIsGivenUpInTime();
    void cancelEndsAvrdudeInTheMiddleOfAWrite();
    void closingTheWindowDuringARunAsksFirst();
    void choicesAreKeptForTheNextStart();
    void portsFoundAreListedByName();
    void controlsAreNamedInFocusOrder();
    void withoutAvrdudeTheDialogSaysWhatToInstall_data();
    void withoutAvrdudeTheDialogSaysWhatToInstall();
    void menuEntryChoosesTheDefaultButton_data();
    void menuEntryChoosesTheDefaultButton();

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
    WriteFile(avrdude,
              "#!/bin/sh\necho \"$$ $*\" >>\"$0.runs\"\nexec " VARDEL_REAL_AVRDUDE " \"$@\"\n");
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
    BoardProcess board(window.dir.path().toStdString(), test::PatternEeprom());
    window.Choose(QString::fromStdString(board.Port()));
    auto* angle = window.Find<TEdit>("Edit2");
    angle->setText("361"); // clamped to 360 and marked, as the button does
    window.Click("WriteButton");
    QCOMPARE(angle->text(), QString("360"));
    QCOMPARE(angle->palette().color(QPalette::Base), QColor(0xFF, 0, 0));
    QVERIFY(window.dialog->Running());
    QVERIFY(!window.In<QPushButton>("WriteButton")->isEnabled());
    QVERIFY(window.In<QPushButton>("CancelButton")->isEnabled());
    QVERIFY(window.WaitForTheEnd());

    const QStringList backups = Backups();
    QCOMPARE(backups.size(), 1);
    QCOMPARE(window.Result(), QString("The board now holds\n") + kInitialShown +
                                  "What it held before is kept in " +
                                  stateDir_->filePath("vardel/backups/" + backups.front()));
    QCOMPARE(window.In<QPlainTextEdit>("Result")->accessibleDescription(), window.Result());
    QCOMPARE(window.In<QProgressBar>("Progress")->value(), 100);
    QVERIFY(window.In<QPlainTextEdit>("MessagesLog")->toPlainText().contains("avrdude"));
    QVERIFY(window.In<QPushButton>("WriteButton")->isEnabled());
    QVERIFY(!window.In<QPushButton>("CancelButton")->isEnabled());
    // The button's file is the button's: a write saves none.
    QVERIFY(!QFile::exists(window.ConfigPath()));
    QCOMPARE(board.Stop(), Written(test::PatternEeprom(), kInitialImage));
}

void BoardDialogTest::readShowsWhatTheBoardHoldsAndLeavesTheForm() {
    const BoardWindow window(TBoardAction::Read);
    constexpr TConfigImage held{0x01, 0x0C, 0x80, 0x01, 0x90, 0x9B, 0x9B, 0x80};
    BoardProcess board(window.dir.path().toStdString(), Written(test::PatternEeprom(), held));
    window.Choose(QString::fromStdString(board.Port()));
    window.Click("ReadButton");
    QVERIFY(window.WaitForTheEnd());
    QCOMPARE(window.Result(), QString("The board holds\n") +
                                  QString::fromStdString(ConfigImageText(held)).trimmed());
    QCOMPARE(window.Find<QComboBox>("ComboBox5")->currentIndex(), 1); // the form's own, not 1/16
    QVERIFY(Backups().isEmpty());
    QCOMPARE(board.Stop(), Written(test::PatternEeprom(), held));
}

void BoardDialogTest::refusedSettingsStartNoAvrdude_data() {
    QTest::addColumn<QString>("entry"); // a form's entry and its text, or none
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("baud");
    QTest::addColumn<QString>("box");    // the window's message, or none
    QTest::addColumn<QString>("result"); // what the dialog says, or none
    QTest::newRow("form: angle empty") << "Edit2"
                                       << ""
                                       << "/dev/ttyUSB0"
                                       << "57600"
                                       << "'' ist kein gültiger Integerwert."
                                       << "";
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
    QFETCH(QString, box);
    QFETCH(QString, result);
    const BoardWindow window;
    if (!entry.isEmpty()) {
        window.Find<TEdit>(entry)->setText(text);
    }
    window.Choose(port, "m328p", baud);
    const QString before = window.Result();
    const auto shown = test::CaptureMessageBox([&] { window.Click("WriteButton"); });
    QCOMPARE(shown.has_value(), !box.isEmpty());
    if (shown) {
        QCOMPARE(shown->text, box);
        QCOMPARE(shown->icon, QMessageBox::Critical);
    }
    QCOMPARE(window.Result(), result.isEmpty() ? before : result);
    QVERIFY(!window.dialog->Running());
    QCOMPARE(BoardRuns(), QStringList());
    QVERIFY(Backups().isEmpty());
    QVERIFY(!QFile::exists(window.ConfigPath()));
}

void BoardDialogTest::optibootIsRefusedBeforeAnyMemoryIsTouched_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("ticked"); // "The boot loader writes EEPROM"
    QTest::addColumn<QString>("refusal");
    QTest::newRow("write") << "WriteButton" << false << "write EEPROM";
    QTest::newRow("write, said to write EEPROM") << "WriteButton" << true << "write EEPROM";
    QTest::newRow("read") << "ReadButton" << false << "read EEPROM";
}

void BoardDialogTest::optibootIsRefusedBeforeAnyMemoryIsTouched() {
    QFETCH(QString, button);
    QFETCH(bool, ticked);
    QFETCH(QString, refusal);
    const BoardWindow window;
    BoardProcess board(window.dir.path().toStdString(), test::PatternEeprom(),
                       BoardProcess::TBootLoader::Optiboot);
    window.Choose(QString::fromStdString(board.Port()), "m328p",
                  QString::fromStdString(board.Baud()));
    window.In<QCheckBox>("TrustCheck")->setChecked(ticked);
    window.Click(button);
    QVERIFY(window.WaitForTheEnd());
    QVERIFY2(window.Result().startsWith("the boot loader on " +
                                        QString::fromStdString(board.Port()) +
                                        " is Optiboot 4.4 (hardware version 3, firmware version "
                                        "4.4), which cannot " +
                                        refusal),
             qPrintable(window.Result()));
    // One session, ended at its terminal's first prompt: no backup was even begun.
    const QStringList runs = BoardRuns();
    QCOMPARE(runs.size(), 1);
    QVERIFY(runs.front().contains(" -t "));
    QVERIFY(Backups().isEmpty());
    QCOMPARE(board.Stop(), test::PatternEeprom());
}

void BoardDialogTest::silentBoardIsGivenUpInTime() {
    const BoardWindow window;
    const SilentPort port;
    window.Choose(port.Name());
    QElapsedTimer clock;
    clock.start();
    window.Click("WriteButton");
    const QString waiting =
        "Waiting for the board on " + port.Name() + " (giving up after 18 s) \u2026";
    QTRY_COMPARE_WITH_TIMEOUT(window.Result(), waiting, 10000);
    QVERIFY(window.WaitForTheEnd());
    // Given up by the tool itself, well before the test's own limit.
    QVERIFY2(clock.elapsed() < 40000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!window.Result().startsWith("The board"));
    QVERIFY(window.Result().contains(port.Name()));
    QVERIFY(Backups().isEmpty()); // the boot loader's question comes before any backup
}

void BoardDialogTest::cancelEndsAvrdudeInTheMiddleOfAWrite() {
    const BoardWindow window;
    BoardProcess board(window.dir.path().toStdString(), test::PatternEeprom());
    window.Choose(QString::fromStdString(board.Port()));
    // Cancel while the session reads the whole EEPROM (the first of its four bars), before the
    // backup is kept: avrdude is ended, and nothing is written.
    auto* cancel = window.In<QPushButton>("CancelButton");
    connect(window.In<QProgressBar>("Progress"), &QProgressBar::valueChanged, cancel,
            [cancel](int value) {
                if (value > 0 && value < 25 && cancel->isEnabled()) {
                    cancel->click();
                }
            });
    window.Click("WriteButton");
    QVERIFY(window.WaitForTheEnd());
    QVERIFY2(
        window.Result().startsWith("stopped by the user; nothing was written to the board on " +
                                   QString::fromStdString(board.Port())),
        qPrintable(window.Result()));
    const QStringList runs = BoardRuns();
    QVERIFY(!runs.isEmpty());
    const auto pid = static_cast<pid_t>(runs.back().section(' ', 0, 0).toInt());
    QCOMPARE(::kill(pid, 0), -1);
    QCOMPARE(errno, ESRCH);
    QVERIFY(Backups().isEmpty());
    QCOMPARE(board.Stop(), test::PatternEeprom());
}

void BoardDialogTest::closingTheWindowDuringARunAsksFirst() {
    const BoardWindow window;
    const SilentPort port;
    window.Choose(port.Name());
    window.Click("WriteButton");
    QTRY_VERIFY(!BoardRuns().isEmpty());
    // Answers the question with `answer` and tells what it asked.
    const auto closeAnswering = [&window](QMessageBox::StandardButton answer) {
        QString asked;
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = box->text();
                box->button(answer)->click();
            }
        });
        poll.start();
        window.mainWindow->close();
        return asked;
    };
    const QString question = "A board run is going on. Stop it and close?";
    QCOMPARE(closeAnswering(QMessageBox::No), question);
    QVERIFY(window.mainWindow->isVisible());
    QVERIFY(window.dialog->Running());

    QCOMPARE(closeAnswering(QMessageBox::Yes), question);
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
        window.In<QCheckBox>("TrustCheck")->setChecked(true);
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
    QVERIFY(window.In<QCheckBox>("TrustCheck")->isChecked());
    // The form's settings are not among them.
    QSettings settings("Vardel", "Vardel Configurator");
    QCOMPARE(settings.childGroups(), QStringList{"Board"});
    settings.beginGroup("Board");
    QCOMPARE(settings.childKeys(),
             (QStringList{"Baud", "BootLoaderWritesEeprom", "Part", "Port", "Programmer"}));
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
    TBoardDialog dialog(
        [] { return std::optional<TConfigImage>(); },
        [&] { return plugged ? SerialPortsUnder(system.Sys(), dev) : std::vector<TSerialPort>{}; });
    auto* port = dialog.findChild<QComboBox*>("PortBox");
    auto* note = dialog.findChild<QLabel*>("NoPortNote");
    dialog.Open(TBoardAction::Read);
    QCOMPARE(port->count(), 0);
    QVERIFY(note->isVisible());
    QVERIFY(note->text().contains("dialout"));

    plugged = true;
    system.AddDeviceFile("ttyACM0");
    QTest::mouseClick(dialog.findChild<QPushButton*>("RefreshButton"), Qt::LeftButton);
    QVERIFY(!note->isVisible());
    const QString usbName = QString::fromStdString((dev / "ttyUSB0").string());
    const QString acmName = QString::fromStdString((dev / "ttyACM0").string());
    QCOMPARE(port->count(), 2);
    QCOMPARE(port->itemText(0), acmName);
    QCOMPARE(port->itemText(1), usbName + " \u2014 FTDI FT232R USB UART (A1B2C3)");

    // The port picked from the list is its name, and stays picked when the list is read again.
    port->setCurrentIndex(1);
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
    // What a screen reader says of each control that Tab reaches, from the first on (Cancel is
    // off while no run goes on).
    const QStringList expected{"Programmer",
                               "Port",
                               "Refresh",
                               "Part",
                               "Baud rate",
                               "The boot loader writes EEPROM",
                               "Write to board",
                               "Read board",
                               "Close",
                               "Result",
                               "Show avrdude's messages",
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
    QVERIFY2(window.Result().startsWith(said), qPrintable(window.Result()));
    QCOMPARE(window.In<QComboBox>("ProgrammerList")->count(), 0);
    QVERIFY(!window.In<QPushButton>("WriteButton")->isEnabled());
    QVERIFY(!window.In<QPushButton>("ReadButton")->isEnabled());
}

void BoardDialogTest::menuEntryChoosesTheDefaultButton_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("defaultButton");
    QTest::addColumn<QString>("running");
    QTest::newRow("Write to board") << int(TBoardAction::Write) << "WriteButton"
                                    << "Writing the board \u2026";
    QTest::newRow("Read board") << int(TBoardAction::Read) << "ReadButton"
                                << "Reading the board \u2026";
}

void BoardDialogTest::menuEntryChoosesTheDefaultButton() {
    QFETCH(int, action);
    QFETCH(QString, defaultButton);
    QFETCH(QString, running);
    const BoardWindow window(static_cast<TBoardAction>(action));
    QCOMPARE(window.dialog->windowTitle(), QString("Board"));
    QVERIFY(window.dialog->isVisible());
    QVERIFY(!window.dialog->isModal());
    for (const QString name : {"WriteButton", "ReadButton"}) {
        QCOMPARE(window.In<QPushButton>(name)->isDefault(), name == defaultButton);
    }
    // No part is guessed: Write and Read wait for one.
    QCOMPARE(window.In<QComboBox>("PartList")->currentIndex(), -1);
    QVERIFY(!window.In<QPushButton>("WriteButton")->isEnabled());
    QVERIFY(!window.In<QPushButton>("ReadButton")->isEnabled());
    QVERIFY(!window.In<QPlainTextEdit>("MessagesLog")->isVisible());
    // The menu's other entry brings the same dialog to front.
    window.mainWindow->OpenBoardDialog(TBoardAction::Read);
    QCOMPARE(window.mainWindow->findChildren<TBoardDialog*>().size(), 1);
    window.mainWindow->OpenBoardDialog(static_cast<TBoardAction>(action));

    // Enter in the port the user typed presses the default button.
    window.Choose(window.dir.filePath("no-such-port"));
    QTest::keyClick(window.In<QComboBox>("PortBox")->lineEdit(), Qt::Key_Return);
    QCOMPARE(window.Result(), running);
    QVERIFY(window.WaitForTheEnd());
    QCOMPARE(BoardRuns().size(), 1);
}

} // namespace vardel

QTEST_MAIN(vardel::BoardDialogTest)
#include "BoardDialogTest.moc"
