#include "BoardText.h"

#include <QFontDatabase>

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
    text->setFixedHeight(metrics.lineSpacing() * lines + 2 * (text->frameWidth() + 4));
    return text;
}

void KeepPlaceWhenHidden(QWidget& widget) {
    QSizePolicy policy = widget.sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget.setSizePolicy(policy);
}

} // namespace vardel
