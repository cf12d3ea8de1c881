#pragma once

#include "config/ConfiguratorControls.h"

#include <QComboBox>

#include <optional>

namespace vardel {

// An editable drop-down list whose selection follows what the user types:
// - each typed character selects the first entry (from the top, ignoring case) that begins with
//   the resulting text, shows its full text and selects the completed tail;
// - a character that matches no entry goes in as typed and leaves no entry selected;
// - any other edit of the text (Backspace, Delete, paste, cut) leaves no entry selected;
// - choosing from the list, or stepping with the arrow keys, selects.
// Return does nothing, and leaving the field never re-selects an entry by its text. Gaining focus
// other than by a click selects the whole text, so that typing replaces it.
class TComboBox : public QComboBox, public IListControl {
    Q_OBJECT

public:
    explicit TComboBox(QWidget* parent = nullptr);

    // The selected entry, -1 when the text stands for none.
    [[nodiscard]] std::int32_t ItemIndex() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    bool CompleteTyped(const QString& typed);

    // Set when the user's edits have left no entry selected, while QComboBox still reports the
    // last one (it cannot drop its index without clearing the text).
    std::optional<int> noSelection_;
};

} // namespace vardel
