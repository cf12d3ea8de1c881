#pragma once

#include <QKeyEvent>

namespace vardel {

// A key that puts text into a field, as opposed to an editing key or a shortcut.
inline bool TypesText(const QKeyEvent& event) {
    constexpr auto shortcutModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    return !event.text().isEmpty() && event.text().front().isPrint() &&
           (event.modifiers() & shortcutModifiers) == Qt::NoModifier;
}

} // namespace vardel
