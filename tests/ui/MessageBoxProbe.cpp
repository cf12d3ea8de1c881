#include "MessageBoxProbe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTimer>

namespace vardel::test {

std::optional<ShownMessageBox> CaptureMessageBox(const std::function<void()>& action) {
    std::optional<ShownMessageBox> shown;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || shown) {
            return;
        }
        shown = ShownMessageBox{box->windowTitle(),     box->text(),         box->icon(),
                                box->standardButtons(), box->parentWidget(), box->windowModality()};
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    action();
    return shown;
}

QString Answering(const QString& answer, const std::function<void()>& action) {
    QString asked;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !asked.isEmpty()) {
            return;
        }
        asked = box->text();
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == answer) {
                button->click();
                return;
            }
        }
        box->reject();
    });
    poll.start();
    action();
    return asked;
}

} // namespace vardel::test
