#include "KeyScript.h"

#include <QTest>

namespace vardel::test {

void TypeKeys(QWidget& widget, const QString& script) {
    for (const QChar c : script) {
        switch (c.unicode()) {
        case '\b':
            QTest::keyClick(&widget, Qt::Key_Backspace);
            break;
        case 0x7f:
            QTest::keyClick(&widget, Qt::Key_Delete);
            break;
        case '\n':
            QTest::keyClick(&widget, Qt::Key_Return);
            break;
        case 0x1b:
            QTest::keyClick(&widget, Qt::Key_Escape);
            break;
        case 0x16:
            QTest::keyClick(&widget, Qt::Key_V, Qt::ControlModifier);
            break;
        default:
            if (c.unicode() < 0x80) {
                QTest::keyClicks(&widget, QString(c));
            } else { // a key of a national layout: no Qt::Key of its own, only its text
                QTest::sendKeyEvent(QTest::Click, &widget, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
            }
            break;
        }
    }
}

} // namespace vardel::test
