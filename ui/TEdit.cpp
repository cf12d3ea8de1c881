#include "TEdit.h"

#include <QApplication>
#include <QKeyEvent>

namespace vardel {
namespace {

// A key that would put text into the entry, as opposed to editing or shortcut keys.
bool TypesText(const QKeyEvent& event) {
    constexpr auto shortcutModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    return !event.text().isEmpty() && event.text().front().isPrint() &&
           (event.modifiers() & shortcutModifiers) == Qt::NoModifier;
}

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
    QPalette colors = palette();
    colors.setColor(QPalette::Base, color == TColor::clRed
                                        ? QColor(0xFF, 0x00, 0x00)
                                        : QApplication::palette(this).color(QPalette::Base));
    setPalette(colors);
}

void TEdit::keyPressEvent(QKeyEvent* event) {
    if (TypesText(*event) && !IsDigits(event->text())) {
        QApplication::beep();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace vardel
