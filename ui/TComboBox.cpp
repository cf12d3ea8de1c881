/*
 * Makes an editable list whose entry follows the typing. A printable key is first offered to
 * CompleteTyped, and only when no entry matches does the base class insert it. The index QComboBox
 * holds is overridden by noSelection_: the user's edits set it to -1, a completion or an activated
 * entry clears it, and ItemIndex reads the two together.
 */
#include "TComboBox.h"

#include "KeyText.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace vardel {

TComboBox::TComboBox(QWidget* parent)
    : QComboBox(parent) {
    setEditable(true);
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(8);
    // QComboBox selects an entry whose text matches when editing finishes (focus out, Return).
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
    disconnect(lineEdit(), &QLineEdit::returnPressed, this, nullptr);
    // textEdited is emitted for the user's edits and not for setText, so the text that
    // CompleteTyped puts in keeps its selection.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { noSelection_ = -1; });
    connect(this, &QComboBox::activated, this, [this] { noSelection_.reset(); });
}

std::int32_t TComboBox::ItemIndex() const {
    return noSelection_.value_or(currentIndex());
}

bool TComboBox::CompleteTyped(const QString& typed) {
    QLineEdit& edit = *lineEdit();
    // The typed text replaces the selected part. With "9600" shown and "600" selected, typing "6"
    // gives start 1, end 4 and wanted "96"; if "9600" matches again, "00" is left selected.
    const int start = edit.hasSelectedText() ? edit.selectionStart() : edit.cursorPosition();
    const int end = edit.hasSelectedText() ? edit.selectionEnd() : edit.cursorPosition();
    const QString wanted = edit.text().left(start) + typed + edit.text().mid(end);
    for (int index = 0; index < count(); ++index) {
        const QString entry = itemText(index);
        if (entry.startsWith(wanted, Qt::CaseInsensitive)) {
            setCurrentIndex(index);
            // setCurrentIndex does not emit activated, so the override is cleared here.
            noSelection_.reset();
            edit.setText(entry);
            edit.setSelection(static_cast<int>(wanted.size()),
                              static_cast<int>(entry.size() - wanted.size()));
            return true;
        }
    }
    return false;
}

void TComboBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->ignore(); // nothing to confirm: the selection is already made
        return;
    case Qt::Key_Backspace:
        QComboBox::keyPressEvent(event);
        // Set here too because Backspace with nothing to delete emits no textEdited.
        noSelection_ = -1;
        return;
    default:
        break;
    }
    if (TypesText(*event) && CompleteTyped(event->text())) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TComboBox::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    if (event->reason() != Qt::MouseFocusReason) {
        lineEdit()->selectAll();
    }
}

} // namespace vardel
