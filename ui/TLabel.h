#pragma once

#include <QLabel>

namespace vardel {

// A caption that grows to show its whole text when the font needs more room than the form gives
// it (fonts render a pixel or two wider here than where the form was designed); it never shrinks
// below its place in the form.
class TLabel : public QLabel {
    Q_OBJECT

public:
    explicit TLabel(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    void FitCaption();
};

} // namespace vardel
