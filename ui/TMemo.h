#pragma once

#include "platform/Strings.h"

#include <QPlainTextEdit>

namespace vardel {

// A multi-line text box whose paragraphs are its lines.
class TMemo : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TMemo(QWidget* parent = nullptr);

    [[nodiscard]] TStrings& Lines() { return lines_; }

private:
    class TMemoLines final : public TStrings {
    public:
        explicit TMemoLines(QPlainTextEdit& edit)
            : edit_(edit) {}
        void Clear() override;
        void Add(std::string_view line) override;
        [[nodiscard]] std::vector<std::string> Lines() const override;

    private:
        QPlainTextEdit& edit_;
    };

    TMemoLines lines_{*this};
};

} // namespace vardel
