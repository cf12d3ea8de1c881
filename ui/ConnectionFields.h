#pragma once

#include "BoardChoices.h"
#include "board/BoardConnection.h"
#include "platform/SerialPorts.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace vardel {

// The fields that say how avrdude reaches the board, as the board's dialogs show them: the
// programmer, the port (with Refresh, and a note when none is found), the part and the baud rate,
// as rows of a form layout. The lists come from the avrdude found; the choices kept from before are
// chosen again.
class TConnectionFields final : public QObject {
    Q_OBJECT

public:
    using TPortSource = std::function<std::vector<TSerialPort>()>;

    // Adds the rows to `rows`, their controls children of `owner`.
    TConnectionFields(QWidget& owner, QFormLayout& rows, TPortSource ports);

    // The avrdude found and listed; none when it cannot be.
    [[nodiscard]] const std::optional<std::filesystem::path>& Avrdude() const { return avrdude_; }
    // Why no run can start with the fields as they are; empty when one can.
    [[nodiscard]] std::string NotReady() const;
    [[nodiscard]] TBoardChoices Choices() const;
    // Throws what CheckConnection and the baud rate's text refuse.
    [[nodiscard]] TBoardConnection Connection() const;

    // The ports found now, the one chosen kept.
    void RefreshPorts();
    void SetEditable(bool editable);
    // Once the owner is shown: the note's place is all its wrapped lines, whether it shows or
    // not, as a form layout in a dialog of fixed size would cut its last line.
    void FitNote();

signals:
    // A choice changed.
    void Edited();

private:
    void ReadAvrdude();
    void ChooseAgain(const TBoardChoices& choices);
    [[nodiscard]] QString PortChosen() const;

    TPortSource ports_;
    std::optional<std::filesystem::path> avrdude_;
    std::string avrdudeProblem_;
    QComboBox* programmers_ = nullptr;
    QComboBox* port_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QLabel* noPortNote_ = nullptr;
    QComboBox* parts_ = nullptr;
    QComboBox* baud_ = nullptr;
};

} // namespace vardel
