#pragma once

#include "config/ConfiguratorControls.h"

#include <QLineEdit>

namespace vardel {

// A number entry: typed characters other than the digits 0-9 are refused (with a beep), while
// pasted text goes in unfiltered, as the Generate command checks every entry itself.
class TEdit : public QLineEdit, public IEntryControl {
    Q_OBJECT

public:
    explicit TEdit(QWidget* parent = nullptr);

    [[nodiscard]] std::string Text() const override;
    void SetText(const std::string& text) override;
    void SetColor(TColor color) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace vardel
