// The button "create EE config file" from click to file, and every error reaching the user.
#include "FormFixture.h"
#include "MessageBoxProbe.h"
#include "ui/TComboBox.h"
#include "ui/TEdit.h"
#include "ui/TMemo.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <stdexcept>

namespace vardel {
namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("absent");
}

QColor Background(const QLineEdit& edit) {
    return edit.palette().color(QPalette::Base);
}

} // namespace

class GenerateButtonTest : public QObject {
    Q_OBJECT

private slots:
    void initialSettingsWriteTheReferenceFile();
    void entries_data();
    void entries();
    void clampedEntryTurnsBackOnTheNextRun();
    void errors_data();
    void errors();
    void enterAndEscapeDoNotPressTheButton_data();
    void enterAndEscapeDoNotPressTheButton();
    void startupFailure_data();
    void startupFailure();
};

void GenerateButtonTest::initialSettingsWriteTheReferenceFile() {
    const test::FormFixture window;
    const auto box = test::CaptureMessageBox(
        [&] { QTest::mouseClick(window.Find<QPushButton>("Button1"), Qt::LeftButton); });
    QVERIFY(!box.has_value());
    QCOMPARE(ReadAll(window.ConfigPath()),
             QByteArray(":0800000001019001909B9B801F\r\n:00000001FF\r\n"));
    auto* memo = window.Find<TMemo>("Memo1");
    QCOMPARE(memo->Lines().Lines(),
             (std::vector<std::string>{":0800000001019001909B9B801F", ":00000001FF"}));
    QVERIFY(!memo->isVisible());
}

void GenerateButtonTest::entries_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("red");
    QTest::addColumn<QByteArray>("dataRecord");
    QTest::newRow("X angle 361") << "Edit2"
                                 << "361"
                                 << "360" << true << QByteArray(":0800000001019001909B9B801F");
    QTest::newRow("X angle 360") << "Edit2"
                                 << "360"
                                 << "360" << false << QByteArray(":0800000001019001909B9B801F");
    QTest::newRow("X acceleration 221")
        << "Edit3"
        << "221"
        << "220" << true << QByteArray(":080000000101900190239B8097");
    QTest::newRow("Y angle 400") << "Edit5"
                                 << "400"
                                 << "360" << true << QByteArray(":0800000001019001909B9B801F");
    QTest::newRow("Y acceleration 500")
        << "Edit6"
        << "500"
        << "220" << true << QByteArray(":0800000001019001909B238097");
    QTest::newRow("Y acceleration 220")
        << "Edit6"
        << "220"
        << "220" << false << QByteArray(":0800000001019001909B238097");
}

void GenerateButtonTest::entries() {
    QFETCH(QString, name);
    QFETCH(QString, entered);
    QFETCH(QString, shown);
    QFETCH(bool, red);
    QFETCH(QByteArray, dataRecord);
    const test::FormFixture window;
    auto* edit = window.Find<TEdit>(name);
    edit->setText(entered);
    QTest::mouseClick(window.Find<QPushButton>("Button1"), Qt::LeftButton);
    QCOMPARE(edit->text(), shown);
    QCOMPARE(Background(*edit),
             red ? QColor(0xFF, 0, 0) : QApplication::palette(edit).color(QPalette::Base));
    QCOMPARE(ReadAll(window.ConfigPath()), dataRecord + "\r\n:00000001FF\r\n");
}

void GenerateButtonTest::clampedEntryTurnsBackOnTheNextRun() {
    const test::FormFixture window;
    auto* edit = window.Find<TEdit>("Edit3");
    edit->setText("999");
    auto* button = window.Find<QPushButton>("Button1");
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(Background(*edit), QColor(0xFF, 0, 0));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(Background(*edit), QApplication::palette(edit).color(QPalette::Base));
}

void GenerateButtonTest::errors_data() {
    QTest::addColumn<QString>("name"); // an entry, or "config.eep" for a directory in its way
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // the box's text; %1 stands for the working directory
    QTest::newRow("X angle empty") << "Edit2"
                                   << ""
                                   << "'' ist kein gültiger Integerwert.";
    QTest::newRow("Y acceleration pasted") << "Edit6"
                                           << "12 "
                                           << "'12 ' ist kein gültiger Integerwert.";
    QTest::newRow("X revolutions empty") << "Edit1"
                                         << ""
                                         << "'' ist kein gültiger Integerwert.";
    QTest::newRow("step count too large")
        << "Edit4"
        << "200"
        << "Y-Axis: the step count 80400 is outside the allowed range 0 to 65535.";
    QTest::newRow("negative acceleration")
        << "Edit3"
        << "-1"
        << "X-Axis: the acceleration -1 is outside the allowed range 0 to 220.";
    QTest::newRow("file cannot be created")
        << "config.eep"
        << ""
        << "Datei \"%1/config.eep\" kann nicht erstellt werden. Is a directory.";
}

void GenerateButtonTest::errors() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    const test::FormFixture window;
    QVERIFY(QTest::qWaitForWindowActive(window.mainWindow.get()));
    if (name == "config.eep") {
        QVERIFY(QDir(window.dir.path()).mkdir(name));
    } else {
        window.Find<TEdit>(name)->setText(text);
    }
    const auto box = test::CaptureMessageBox(
        [&] { QTest::mouseClick(window.Find<QPushButton>("Button1"), Qt::LeftButton); });
    QVERIFY(box.has_value());
    QCOMPARE(box->title, QString("Vardel"));
    QCOMPARE(box->text, shown.arg(QDir(window.dir.path()).canonicalPath()));
    QCOMPARE(box->icon, QMessageBox::Critical);
    QCOMPARE(box->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box->owner, window.mainWindow.get());
    QCOMPARE(box->modality, Qt::ApplicationModal);
    QVERIFY(!QFileInfo(window.ConfigPath()).isFile());
    QVERIFY(window.form->isEnabled());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void GenerateButtonTest::enterAndEscapeDoNotPressTheButton_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");
    QTest::newRow("Enter in an entry") << "Edit1" << int(Qt::Key_Return);
    QTest::newRow("Escape in an entry") << "Edit3" << int(Qt::Key_Escape);
    QTest::newRow("Enter in a list") << "ComboBox1" << int(Qt::Key_Return);
    QTest::newRow("Keypad Enter in a list") << "ComboBox5" << int(Qt::Key_Enter);
    QTest::newRow("Escape in a list") << "ComboBox2" << int(Qt::Key_Escape);
}

void GenerateButtonTest::enterAndEscapeDoNotPressTheButton() {
    QFETCH(QString, name);
    QFETCH(int, key);
    const test::FormFixture window;
    QVERIFY(QTest::qWaitForWindowActive(window.mainWindow.get()));
    auto* control = window.Find<QWidget>(name);
    control->setFocus();
    QTest::keyClick(control, Qt::Key(key));
    QVERIFY(!QFile::exists(window.ConfigPath()));
}

void GenerateButtonTest::startupFailure_data() {
    QTest::addColumn<std::function<void()>>("startUp");
    QTest::addColumn<QString>("shown"); // the box's text, empty for no box
    QTest::addColumn<int>("exitCode");
    QTest::newRow("window closed") << std::function<void()>([] {}) << "" << 0;
    QTest::newRow("a standard error") << std::function<void()>([] {
        throw std::runtime_error("no screen to show the window on");
    }) << "no screen to show the window on."
                                      << 1;
    QTest::newRow("an error with no text")
        << std::function<void()>([] { throw 42; })
        << "The program could not start: an unknown error ended its start-up." << 1;
}

// A failure before the event loop ran is shown with its text and is not reported as success.
void GenerateButtonTest::startupFailure() {
    QFETCH(std::function<void()>, startUp);
    QFETCH(QString, shown);
    QFETCH(int, exitCode);
    const TApplication application("/usr/bin/Vardel");
    int result = -1;
    const auto box = test::CaptureMessageBox([&] { result = application.RunStartup(startUp); });
    QCOMPARE(result, exitCode);
    QCOMPARE(box.has_value(), !shown.isEmpty());
    if (box) {
        QCOMPARE(box->title, QString("Vardel"));
        QCOMPARE(box->text, shown);
        QCOMPARE(box->icon, QMessageBox::Critical);
    }
}

} // namespace vardel

QTEST_MAIN(vardel::GenerateButtonTest)

#include "GenerateButtonTest.moc"
