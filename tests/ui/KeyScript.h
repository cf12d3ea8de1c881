#pragma once

#include <QString>
#include <QWidget>

namespace vardel::test {

// Types a script of keys into a widget: "\b" is Backspace, "\x7f" Delete, "\n" Return, "\x1b"
// Escape, "\x16" Ctrl+V; every other character is typed as itself.
void TypeKeys(QWidget& widget, const QString& script);

} // namespace vardel::test
