// The number entries: digits only when typed, anything when pasted, whole text selected on entry.
#include "FormFixture.h"
#include "KeyScript.h"
#include "ui/TEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

namespace vardel {

class EditTest : public QObject {
    Q_OBJECT

private slots:
    void typing_data();
    void typing();
    void pastedTextIsNotFiltered_data();
    void pastedTextIsNotFiltered();
    void tabbingInSelectsTheWholeText();
};

void EditTest::typing_data() {
    QTest::addColumn<QString>("keys"); // typed into an empty entry
    QTest::addColumn<QString>("text");
    QTest::newRow("digits") << "0123456789"
                            << "0123456789";
    QTest::newRow("letters refused") << "1a2B"
                                     << "12";
    QTest::newRow("signs refused") << "-5+6"
                                   << "56";
    QTest::newRow("space and point refused") << "1 .5"
                                             << "15";
    QTest::newRow("hex prefix refused") << "$x1F"
                                        << "1";
    QTest::newRow("umlaut refused") << "4ü2"
                                    << "42";
    QTest::newRow("backspace edits") << "123\b"
                                     << "12";
}

void EditTest::typing() {
    QFETCH(QString, keys);
    QFETCH(QString, text);
    const test::FormFixture window;
    auto* edit = window.Find<TEdit>("Edit2");
    edit->clear();
    edit->setFocus();
    test::TypeKeys(*edit, keys);
    QCOMPARE(edit->text(), text);
}

void EditTest::pastedTextIsNotFiltered_data() {
    QTest::addColumn<QString>("pasted");
    QTest::newRow("negative") << "-5";
    QTest::newRow("hex") << "$1F";
    QTest::newRow("spaces") << " 42 ";
    QTest::newRow("words") << "abc";
}

void EditTest::pastedTextIsNotFiltered() {
    QFETCH(QString, pasted);
    const test::FormFixture window;
    auto* edit = window.Find<TEdit>("Edit3");
    edit->clear();
    edit->setFocus();
    QApplication::clipboard()->setText(pasted);
    test::TypeKeys(*edit, "\x16");
    QCOMPARE(edit->text(), pasted);
}

void EditTest::tabbingInSelectsTheWholeText() {
    const test::FormFixture window;
    QVERIFY(QTest::qWaitForWindowActive(window.mainWindow.get()));
    window.Find<QWidget>("Edit1")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto* edit = window.Find<TEdit>("Edit2");
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(edit->selectedText(), QString("360"));
}

} // namespace vardel

QTEST_MAIN(vardel::EditTest)
#include "EditTest.moc"
