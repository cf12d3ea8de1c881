/*
 * Lines copies the box's text into lines_ at its first call, and from then on showEvent writes the
 * buffer back; until that call the box shows its own text.
 */
#include "TMemo.h"

#include <QTextBlock>

namespace vardel {

TMemo::TMemo(QWidget* parent)
    : QPlainTextEdit(parent) {}

TStrings& TMemo::Lines() {
    if (!lines_) {
        lines_.emplace();
        const QTextDocument& document = *this->document();
        if (!document.isEmpty()) { // an empty document still has one empty block
            for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
                lines_->Add(block.text().toStdString());
            }
        }
    }
    return *lines_;
}

void TMemo::showEvent(QShowEvent* event) {
    if (lines_) {
        QStringList lines;
        for (const auto& line : lines_->Lines()) {
            lines << QString::fromStdString(line);
        }
        // The buffer is kept, so each later show replaces the shown text again.
        setPlainText(lines.join('\n'));
    }
    QPlainTextEdit::showEvent(event);
}

} // namespace vardel
