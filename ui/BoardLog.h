#pragma once

#include <QWidget>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace vardel {

// avrdude's messages in the Board dialog: behind a toggle that is remembered across starts, with
// buttons that copy them or save them to a file.
class TBoardLog final : public QWidget {
    Q_OBJECT

public:
    explicit TBoardLog(QWidget* parent = nullptr);

    void Clear();
    void Add(const QString& piece);
    [[nodiscard]] QString Text() const;

private:
    void Show(bool shown);
    void Save();

    QCheckBox* toggle_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* save_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
};

} // namespace vardel
