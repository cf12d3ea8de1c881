#include "DialogRun.h"

#include <QMessageBox>
#include <QPushButton>

namespace vardel {

std::chrono::milliseconds SteadyNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm at{};
    localtime_r(&now, &at);
    return at;
}

bool Ask(QWidget& parent, const TDialogQuestion& question) {
    QMessageBox box(QMessageBox::Question, parent.windowTitle(),
                    QString::fromStdString(question.Text), QMessageBox::NoButton, &parent);
    QPushButton* yes = box.addButton(QString::fromStdString(question.Yes), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QString::fromStdString(question.No), QMessageBox::NoRole);
    yes->setObjectName("YesButton");
    no->setObjectName("NoButton");
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

} // namespace vardel
