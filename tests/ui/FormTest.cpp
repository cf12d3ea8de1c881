// The window as it opens: every control's place, content and initial value, tab order, focus.
#include "FormFixture.h"
#include "config/ValueTables.h"
#include "ui/DesignFont.h"
#include "ui/TComboBox.h"
#include "ui/TEdit.h"
#include "ui/TMemo.h"

#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

namespace vardel {
namespace {

QStringList EntryTexts(const TValueTable& table) {
    QStringList texts;
    for (const auto& entry : table.Entries) {
        texts << QString::fromUtf8(entry.Text.data(), static_cast<qsizetype>(entry.Text.size()));
    }
    return texts;
}

// Every control of the form, by name, with its rectangle in the form.
QMap<QString, QRect> ControlGeometries(const QWidget& form) {
    QMap<QString, QRect> geometries;
    for (const QWidget* control : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        geometries.insert(control->objectName(), control->geometry());
    }
    return geometries;
}

QStringList ItemsOf(const QComboBox& combo) {
    QStringList items;
    for (int i = 0; i < combo.count(); ++i) {
        items << combo.itemText(i);
    }
    return items;
}

} // namespace

class FormTest : public QObject {
    Q_OBJECT

private slots:
    void labels_data();
    void labels();
    void lists_data();
    void lists();
    void entries_data();
    void entries();
    void tabOrderStartsAtTheDriverList();
    void windowIsAFixedToolWithCloseBoxOnly();
    void formKeepsItsAreaAndControlsBelowTheMenuBar();
    void menuBarHoldsFileAndBoard();
    void lineBufferIsHiddenWithItsInitialLine();
    void windowHasTheIconInTaskbarSizes();
    void buttonIsNeitherDefaultNorCancel();
    void fontIsTheDesignFont();
    void fontScalesWithTheScreenDensity_data();
    void fontScalesWithTheScreenDensity();
};

void FormTest::labels_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("buddy");
    QTest::newRow("Label1") << "Label1" << QRect(16, 16, 70, 13) << "Basic Settings:"
                            << "";
    QTest::newRow("Label2") << "Label2" << QRect(16, 43, 33, 13) << "Driver:"
                            << "ComboBox1";
    QTest::newRow("Label3") << "Label3" << QRect(18, 72, 39, 13) << "Homing:"
                            << "ComboBox2";
    QTest::newRow("Label4") << "Label4" << QRect(18, 99, 54, 13) << "Resolution:"
                            << "ComboBox3";
    QTest::newRow("Label5") << "Label5" << QRect(18, 136, 34, 13) << "X-Axis:"
                            << "";
    QTest::newRow("Label6") << "Label6" << QRect(18, 155, 75, 13) << "Full Step Angle:"
                            << "ComboBox4";
    QTest::newRow("Label7") << "Label7" << QRect(18, 174, 71, 13) << "Stepper Mode:"
                            << "ComboBox5";
    QTest::newRow("Label8") << "Label8" << QRect(18, 193, 74, 13) << "full revolutions:"
                            << "Edit1";
    QTest::newRow("Label9") << "Label9" << QRect(18, 212, 31, 13) << "Angle:"
                            << "Edit2";
    QTest::newRow("Label10") << "Label10" << QRect(20, 231, 63, 13) << "Acceleration:"
                             << "Edit3";
    QTest::newRow("Label11") << "Label11" << QRect(20, 264, 34, 13) << "Y-Axis:"
                             << "";
    QTest::newRow("Label12") << "Label12" << QRect(20, 283, 75, 13) << "Full Step Angle:"
                             << "ComboBox6";
    QTest::newRow("Label13") << "Label13" << QRect(20, 302, 71, 13) << "Stepper Mode:"
                             << "ComboBox7";
    QTest::newRow("Label14") << "Label14" << QRect(20, 321, 74, 13) << "full revolutions:"
                             << "Edit4";
    QTest::newRow("Label15") << "Label15" << QRect(20, 340, 31, 13) << "Angle:"
                             << "Edit5";
    QTest::newRow("Label16") << "Label16" << QRect(22, 359, 63, 13) << "Acceleration:"
                             << "Edit6";
    QTest::newRow("Bevel1") << "Bevel1" << QRect(8, 8, 193, 114) << ""
                            << "";
    QTest::newRow("Bevel2") << "Bevel2" << QRect(8, 128, 193, 130) << ""
                            << "";
    QTest::newRow("Bevel3") << "Bevel3" << QRect(8, 264, 193, 121) << ""
                            << "";
}

void FormTest::labels() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(QString, buddy);
    const test::FormFixture window;
    auto* widget = window.Find<QWidget>(name);
    QVERIFY(widget != nullptr);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        // At its place, at least its design size, and large enough for its whole caption.
        QCOMPARE(label->pos(), geometry.topLeft());
        QVERIFY(label->width() >= geometry.width() && label->height() >= geometry.height());
        QVERIFY(label->width() >= label->sizeHint().width());
        QCOMPARE(label->text(), caption);
        QCOMPARE(label->buddy() ? label->buddy()->objectName() : QString(), buddy);
    } else {
        QCOMPARE(widget->geometry(), geometry);
        auto* frame = qobject_cast<QFrame*>(widget);
        QVERIFY(frame != nullptr);
        QCOMPARE(frame->frameShadow(), QFrame::Sunken);
    }
}

void FormTest::lists_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("index");
    const auto driver = EntryTexts(kDriverTable);
    const auto homing = EntryTexts(kHomingTable);
    const auto resolution = EntryTexts(kResolutionTable);
    const auto fullStep = EntryTexts(kFullStepTable);
    const auto stepMode = EntryTexts(kStepModeTable);
    QTest::newRow("driver") << "ComboBox1" << QRect(79, 42, 114, 21) << driver << 0;
    QTest::newRow("homing") << "ComboBox2" << QRect(79, 69, 114, 21) << homing << 0;
    QTest::newRow("resolution") << "ComboBox3" << QRect(79, 96, 114, 21) << resolution << 1;
    QTest::newRow("X full step") << "ComboBox4" << QRect(104, 152, 89, 21) << fullStep << 2;
    QTest::newRow("X step mode") << "ComboBox5" << QRect(104, 171, 89, 21) << stepMode << 1;
    QTest::newRow("Y full step") << "ComboBox6" << QRect(104, 280, 89, 21) << fullStep << 2;
    QTest::newRow("Y step mode") << "ComboBox7" << QRect(104, 299, 89, 21) << stepMode << 1;
}

void FormTest::lists() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QStringList, items);
    QFETCH(int, index);
    const test::FormFixture window;
    auto* combo = window.Find<TComboBox>(name);
    QVERIFY(combo != nullptr);
    QCOMPARE(combo->geometry(), geometry);
    QCOMPARE(ItemsOf(*combo), items);
    QCOMPARE(combo->ItemIndex(), index);
    QCOMPARE(combo->currentText(), items.at(index));
    QVERIFY(combo->isEditable());
    QCOMPARE(combo->maxVisibleItems(), 8);
}

void FormTest::entries_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("X revolutions") << "Edit1" << QRect(104, 190, 89, 21) << "0";
    QTest::newRow("X angle") << "Edit2" << QRect(104, 209, 89, 21) << "360";
    QTest::newRow("X acceleration") << "Edit3" << QRect(104, 228, 89, 21) << "100";
    QTest::newRow("Y revolutions") << "Edit4" << QRect(104, 318, 89, 21) << "0";
    QTest::newRow("Y angle") << "Edit5" << QRect(104, 337, 89, 21) << "360";
    QTest::newRow("Y acceleration") << "Edit6" << QRect(104, 356, 89, 21) << "100";
}

void FormTest::entries() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    const test::FormFixture window;
    auto* edit = window.Find<TEdit>(name);
    QVERIFY(edit != nullptr);
    QCOMPARE(edit->geometry(), geometry);
    QCOMPARE(edit->text(), text);
    QCOMPARE(edit->palette().color(QPalette::Base),
             QApplication::palette(edit).color(QPalette::Base));
    QVERIFY(!edit->accessibleName().isEmpty());
}

void FormTest::tabOrderStartsAtTheDriverList() {
    const test::FormFixture window;
    QVERIFY(QTest::qWaitForWindowActive(window.mainWindow.get()));
    QCOMPARE(QApplication::focusWidget(), window.Find<QWidget>("ComboBox1"));
    const QStringList expected{"ComboBox2", "ComboBox3", "Button1", "ComboBox4", "ComboBox5",
                               "Edit1",     "Edit2",     "Edit3",   "ComboBox6", "ComboBox7",
                               "Edit4",     "Edit5",     "Edit6",   "ComboBox1"};
    QStringList visited;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, expected);
}

void FormTest::windowIsAFixedToolWithCloseBoxOnly() {
    const test::FormFixture window;
    const TMainWindow& mainWindow = *window.mainWindow;
    QCOMPARE(mainWindow.windowTitle(), QString("Vardel Configurator"));
    // The form fills the window below the menu bar; the window's size is fixed at that.
    const int menuHeight = mainWindow.menuBar()->height();
    QVERIFY(menuHeight > 0);
    QCOMPARE(window.form->geometry(), QRect(0, menuHeight, 216, 424));
    QCOMPARE(mainWindow.size(), QSize(216, 424 + menuHeight));
    QCOMPARE(mainWindow.minimumSize(), QSize(216, 424 + menuHeight));
    QCOMPARE(mainWindow.maximumSize(), QSize(216, 424 + menuHeight));
    const Qt::WindowFlags flags = mainWindow.windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
}

void FormTest::formKeepsItsAreaAndControlsBelowTheMenuBar() {
    // The form on its own, as the window was before the menu bar, against the form in the window.
    const test::FormFixture window;
    TApplication application("/usr/bin/Vardel");
    TForm1 alone(application);
    alone.show();
    QVERIFY(QTest::qWaitForWindowExposed(&alone));
    QCOMPARE(window.form->size(), QSize(216, 424));
    QCOMPARE(window.form->size(), alone.size());
    const QMap<QString, QRect> inWindow = ControlGeometries(*window.form);
    QCOMPARE(inWindow.size(), 34); // every control of Unit1.ui
    QCOMPARE(inWindow, ControlGeometries(alone));
}

void FormTest::menuBarHoldsFileAndBoard() {
    const test::FormFixture window;
    QStringList entries;
    for (const QAction* menu : window.mainWindow->menuBar()->actions()) {
        entries << menu->text() + ":";
        for (const QAction* entry : menu->menu()->actions()) {
            entries << entry->text();
        }
    }
    QCOMPARE(entries, (QStringList{"&File:", "E&xit", "&Board:", "&Write to board\u2026",
                                   "&Read board\u2026", "Re&store a backup\u2026", "",
                                   "&Production run\u2026"}));
    // File > Exit closes the window, as Alt+F4 does.
    QAction* exit = window.mainWindow->menuBar()->actions().front()->menu()->actions().front();
    QCOMPARE(exit->shortcut(), QKeySequence("Alt+F4"));
    exit->trigger();
    QVERIFY(!window.mainWindow->isVisible());
}

void FormTest::lineBufferIsHiddenWithItsInitialLine() {
    const test::FormFixture window;
    auto* memo = window.Find<TMemo>("Memo1");
    QVERIFY(memo != nullptr);
    QVERIFY(!memo->isVisible());
    QCOMPARE(memo->Lines().Lines(), std::vector<std::string>{"Memo1"});
    QCOMPARE(memo->geometry(), QRect(128, -1, 47, 37));
}

void FormTest::windowHasTheIconInTaskbarSizes() {
    const test::FormFixture window;
    const QList<QSize> expected{QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48)};
    QCOMPARE(window.mainWindow->windowIcon().availableSizes(), expected);
}

void FormTest::buttonIsNeitherDefaultNorCancel() {
    const test::FormFixture window;
    auto* button = window.Find<QPushButton>("Button1");
    QCOMPARE(button->text(), QString("create EE config file"));
    QCOMPARE(button->geometry(), QRect(8, 391, 201, 25));
    QVERIFY(!button->isDefault());
    QVERIFY(!button->autoDefault());
}

void FormTest::fontIsTheDesignFont() {
    if (!QFile::exists("/usr/share/wine/fonts/tahoma.ttf")) {
        QSKIP("the Tahoma font file (Debian's fonts-wine) is not installed");
    }
    QCOMPARE(LoadDesignFontFamily(), QString("Tahoma"));
    const test::FormFixture window;
    const auto* label = window.Find<QLabel>("Label1");
    QTRY_COMPARE(label->font().family(), QString("Tahoma"));
    QCOMPARE(QFontInfo(label->font()).family(), QString("Tahoma"));
    QCOMPARE(QFontInfo(label->font()).pixelSize(), 11);
}

void FormTest::fontScalesWithTheScreenDensity_data() {
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("pixels");
    QTest::newRow("96") << 96.0 << 11;
    QTest::newRow("120") << 120.0 << 14; // 13.75 rounded
    QTest::newRow("144") << 144.0 << 17; // 16.5 rounded up
    QTest::newRow("192") << 192.0 << 22;
}

void FormTest::fontScalesWithTheScreenDensity() {
    QFETCH(double, dpi);
    QFETCH(int, pixels);
    QCOMPARE(DesignFontDevicePixels(dpi), pixels);
}

} // namespace vardel

QTEST_MAIN(vardel::FormTest)
#include "FormTest.moc"
