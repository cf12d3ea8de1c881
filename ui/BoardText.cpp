/*
 * Builds the pieces that board dialogs share: a read-only text sized in characters, a control
 * whose place stays taken while it is hidden, and a modal question that holds its caller until it
 * is answered.
 */
#include "BoardText.h"

#include <QFontDatabase>
#include <QMessageBox>
#include <QPushButton>

namespace vardel {

QPlainTextEdit* MakeReadOnlyText(QWidget& parent, const QString& name, int lines, int columns) {
    auto* text = new QPlainTextEdit(&parent);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setReadOnly(true);
    text->setTabChangesFocus(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setAccessibleName(name);
    const QFontMetrics metrics(text->font());
    text->setMinimumWidth(metrics.averageCharWidth() * columns);
    // The frame and 4 spare pixels count twice, above and below: 5 lines of 15 pixels with a frame
    // of 1 come to 75 + 10 = 85.
    text->setFixedHeight(metrics.lineSpacing() * lines + 2 * (text->frameWidth() + 4));
    return text;
}

void KeepPlaceWhenHidden(QWidget& widget) {
    QSizePolicy policy = widget.sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget.setSizePolicy(policy);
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
    // Both buttons belong to the box, so the pointers still hold here after exec() has returned.
    return box.clickedButton() == yes;
}

} // namespace vardel
