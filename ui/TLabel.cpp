/*
 * Enlarges the label to its size hint whenever its style or font is set.
 */
#include "TLabel.h"

#include <QEvent>

#include <algorithm>

namespace vardel {

TLabel::TLabel(QWidget* parent)
    : QLabel(parent) {}

bool TLabel::event(QEvent* event) {
    // The base class goes first, so the size hint reflects the new font.
    const bool handled = QLabel::event(event);
    if (event->type() == QEvent::Polish || event->type() == QEvent::FontChange) {
        FitCaption();
    }
    return handled;
}

void TLabel::FitCaption() {
    const QSize needed = sizeHint();
    resize(std::max(width(), needed.width()), std::max(height(), needed.height()));
}

} // namespace vardel
