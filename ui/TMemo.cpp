#include "TMemo.h"

#include <QTextBlock>

namespace vardel {

TMemo::TMemo(QWidget* parent)
    : QPlainTextEdit(parent) {}

void TMemo::TMemoLines::Clear() {
    edit_.clear();
}

void TMemo::TMemoLines::Add(std::string_view line) {
    edit_.appendPlainText(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
}

std::vector<std::string> TMemo::TMemoLines::Lines() const {
    std::vector<std::string> lines;
    const QTextDocument& document = *edit_.document();
    if (document.isEmpty()) {
        return lines; // an empty document still has one empty block
    }
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        lines.push_back(block.text().toStdString());
    }
    return lines;
}

} // namespace vardel
