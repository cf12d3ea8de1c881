#pragma once

#include "board/BoardDialogModel.h"

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QString>

namespace vardel {

// What a screen reader calls a control: its label's text without the access key's mark.
inline QString SpokenName(const QString& label) {
    QString name = label;
    name.remove('&');
    name.remove(QRegularExpression(":$"));
    return name;
}

// A read-only text that can be selected and copied, by mouse and keyboard, `lines` tall and at
// least `columns` wide. Its font is of fixed pitch: what the board holds and avrdude's progress
// bars are written in columns.
QPlainTextEdit* MakeReadOnlyText(QWidget& parent, const QString& name, int lines, int columns);

// A control that keeps its place in the layout while hidden: nothing below it moves.
void KeepPlaceWhenHidden(QWidget& widget);

// Asks `question` with its own words on the buttons; true for Yes. Escape and Enter answer No.
bool Ask(QWidget& parent, const TDialogQuestion& question);

} // namespace vardel
