#pragma once

#include "platform/Strings.h"

#include <QPlainTextEdit>

#include <optional>

namespace vardel {

// A multi-line text box with a line buffer. The buffer starts with the box's text, one line per
// paragraph; edits go to the buffer and reach the shown text when the box is shown, so a hidden
// box costs no text layout.
class TMemo : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TMemo(QWidget* parent = nullptr);

    [[nodiscard]] TStrings& Lines();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::optional<TStringList> lines_;
};

} // namespace vardel
