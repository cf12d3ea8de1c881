// Typing into the lists: completion from the entries, and no stale selection after any edit.
#include "FormFixture.h"
#include "KeyScript.h"
#include "ui/TComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QFile>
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
    // The table the Windows edition's end-to-end test types too.
    QFile table(VARDEL_LIST_TYPING_TABLE);
    QVERIFY(table.open(QIODevice::ReadOnly | QIODevice::Text));
    while (!table.atEnd()) {
        const QString line = QString::fromUtf8(table.readLine()).chopped(1);
        if (line.startsWith('#')) {
            continue;
        }
        const QStringList fields = line.split('\t');
        QCOMPARE(fields.size(), 6);
        QString keys = fields[2];
        keys.replace("\\b", "\b").replace("\\x7f", "\x7f").replace("\\n", "\n");
        QTest::newRow(fields[0].toUtf8().constData())
            << fields[1] << keys << fields[3].toInt() << fields[4] << fields[5];
    }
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
    QVERIFY(QTest::qWaitForWindowActive(window.mainWindow.get()));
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
    QVERIFY(QTest::qWaitForWindowActive(window.mainWindow.get()));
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
    QVERIFY(QTest::qWaitForWindowActive(window.mainWindow.get()));
    auto* combo = window.Find<TComboBox>("ComboBox1");
    QCOMPARE(QApplication::focusWidget(), combo);
    test::TypeKeys(*combo, "st");
    QCOMPARE(combo->ItemIndex(), 2);
    QCOMPARE(combo->currentText(), QString("STP/DIR [A4988]"));
}

} // namespace vardel

QTEST_MAIN(vardel::ComboBoxTest)
#include "ComboBoxTest.moc"
