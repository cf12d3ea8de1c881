// Typing into the lists: completion from the entries, and no stale selection after any edit.
#include "FormFixture.h"
#include "KeyScript.h"
#include "ui/TComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

namespace vardel {

class ComboBoxTest : public QObject {
    Q_OBJECT

private slots:
    void typing_data();
    void typing();
    void leavingAnExactTextSelectsNothing();
    void choosingFromTheListSelects();
    void arrowKeysSelect();
    void typingAtStartReplacesTheText();
};

void ComboBoxTest::typing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("keys"); // typed into the list with its whole text selected
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");
    QTest::newRow("first match from the top") << "ComboBox1"
                                              << "s" << 2 << "STP/DIR [A4988]"
                                              << "TP/DIR [A4988]";
    QTest::newRow("longer prefix") << "ComboBox1"
                                   << "stp/dir +" << 3 << "STP/DIR + PWM"
                                   << " PWM";
    QTest::newRow("case ignored, entry's case shown") << "ComboBox1"
                                                      << "U" << 1 << "unipolar  [ULN2803]"
                                                      << "nipolar  [ULN2803]";
    QTest::newRow("whole entry typed") << "ComboBox2"
                                       << "simultaneous" << 0 << "simultaneous"
                                       << "";
    QTest::newRow("homing X") << "ComboBox2"
                              << "x" << 1 << "X axis first"
                              << " axis first";
    QTest::newRow("leading space") << "ComboBox3"
                                   << " " << 0 << "  8 bit"
                                   << " 8 bit";
    QTest::newRow("first of several") << "ComboBox5"
                                      << "1/" << 2 << "1/4 step"
                                      << "4 step";
    QTest::newRow("sixteenth") << "ComboBox7"
                               << "1/1" << 4 << "1/16 step"
                               << "6 step";
    QTest::newRow("full step angle") << "ComboBox4"
                                     << "7" << 1 << "7.5"
                                     << ".5";
    QTest::newRow("no match goes in as typed") << "ComboBox1"
                                               << "q" << -1 << "q"
                                               << "";
    QTest::newRow("mismatch after a completion") << "ComboBox1"
                                                 << "sx" << -1 << "Sx"
                                                 << "";
    QTest::newRow("backspace deletes the completed tail") << "ComboBox1"
                                                          << "s\b" << -1 << "S"
                                                          << "";
    QTest::newRow("backspace to empty") << "ComboBox1"
                                        << "s\b\b" << -1 << ""
                                        << "";
    QTest::newRow("backspace then typing completes again") << "ComboBox1"
                                                           << "s\bt" << 2 << "STP/DIR [A4988]"
                                                           << "P/DIR [A4988]";
    QTest::newRow("delete removes the tail") << "ComboBox2"
                                             << "y\x7f" << -1 << "Y"
                                             << "";
    QTest::newRow("return keeps no selection") << "ComboBox2"
                                               << "q\n"
                                               << -1 << "q"
                                               << "";
    QTest::newRow("return keeps a completion") << "ComboBox2"
                                               << "y\n"
                                               << 2 << "Y axis first"
                                               << " axis first";
}

void ComboBoxTest::typing() {
    QFETCH(QString, name);
    QFETCH(QString, keys);
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    const test::FormFixture window;
    auto* combo = window.Find<TComboBox>(name);
    combo->setFocus();
    combo->lineEdit()->selectAll();
    test::TypeKeys(*combo, keys);
    QCOMPARE(combo->ItemIndex(), index);
    QCOMPARE(combo->currentText(), text);
    QCOMPARE(combo->lineEdit()->selectedText(), selected);
}

void ComboBoxTest::leavingAnExactTextSelectsNothing() {
    const test::FormFixture window;
    QVERIFY(QTest::qWaitForWindowActive(window.form.get()));
    auto* combo = window.Find<TComboBox>("ComboBox2");
    combo->setFocus();
    combo->lineEdit()->selectAll();
    QApplication::clipboard()->setText("X AXIS FIRST");
    test::TypeKeys(*combo, "\x16");
    QCOMPARE(combo->ItemIndex(), -1);
    window.Find<QWidget>("Edit1")->setFocus();
    QCOMPARE(combo->ItemIndex(), -1);
    QCOMPARE(combo->currentText(), QString("X AXIS FIRST"));
}

void ComboBoxTest::choosingFromTheListSelects() {
    const test::FormFixture window;
    QVERIFY(QTest::qWaitForWindowActive(window.form.get()));
    auto* combo = window.Find<TComboBox>("ComboBox5");
    combo->setFocus();
    combo->lineEdit()->selectAll();
    test::TypeKeys(*combo, "q");
    QCOMPARE(combo->ItemIndex(), -1);
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    QTRY_VERIFY(list->isVisible());
    list->setCurrentIndex(list->model()->index(3, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(combo->ItemIndex(), 3);
    QCOMPARE(combo->currentText(), QString("1/8 step"));
}

void ComboBoxTest::arrowKeysSelect() {
    const test::FormFixture window;
    auto* combo = window.Find<TComboBox>("ComboBox3");
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Up);
    QCOMPARE(combo->ItemIndex(), 0);
    QCOMPARE(combo->currentText(), QString("  8 bit"));
}

void ComboBoxTest::typingAtStartReplacesTheText() {
    const test::FormFixture window;
    QVERIFY(QTest::qWaitForWindowActive(window.form.get()));
    auto* combo = window.Find<TComboBox>("ComboBox1");
    QCOMPARE(QApplication::focusWidget(), combo);
    test::TypeKeys(*combo, "st");
    QCOMPARE(combo->ItemIndex(), 2);
    QCOMPARE(combo->currentText(), QString("STP/DIR [A4988]"));
}

} // namespace vardel

QTEST_MAIN(vardel::ComboBoxTest)
#include "ComboBoxTest.moc"
