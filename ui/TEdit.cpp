/*
 * Refuses non-digits at the key press and marks an entry through the Base colour of its own
 * palette; text set by code is not filtered.
 */
#include "TEdit.h"

#include "KeyText.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

namespace vardel {
namespace {

bool IsDigits(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= '0' && c <= '9'; });
}

} // namespace

TEdit::TEdit(QWidget* parent)
    : QLineEdit(parent) {}

std::string TEdit::Text() const {
    return text().toStdString();
}

void TEdit::SetText(const std::string& text) {
    setText(QString::fromStdString(text));
}

void TEdit::SetColor(TColor color) {
    // Every colour but clRed gives the normal background, taken from the application's palette
    // because the entry's own may still be red.
    const QColor background = color == TColor::clRed
                                  ? QColor(0xFF, 0x00, 0x00)
                                  : QApplication::palette(this).color(QPalette::Base);
    if (palette().color(QPalette::Base) == background) {
        return; // a palette change re-polishes the entry
    }
    QPalette colors = palette();
    colors.setColor(QPalette::Base, background);
    setPalette(colors);
}

void TEdit::keyPressEvent(QKeyEvent* event) {
    // Shortcuts such as Ctrl+V and editing keys are not text to TypesText, so they reach
    // QLineEdit.
    if (TypesText(*event) && !IsDigits(event->text())) {
        QApplication::beep();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace vardel
