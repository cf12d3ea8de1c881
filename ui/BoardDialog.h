#pragma once

#include "BoardRun.h"
#include "config/ConfigImage.h"
#include "platform/SerialPorts.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace vardel {

struct TBoardChoices;

// What the Board menu entry opened the dialog for: its default button.
enum class TBoardAction { Write, Read };

// The Board dialog: the connection to the board (programmer, port, part, baud rate, the boot
// loader's trust), a write of the form's image or a read, run off the window's thread, their
// progress, avrdude's messages and what the board holds at the end. Modeless: the form stays
// usable while a run goes on, but a second run cannot start.
class TBoardDialog final : public QDialog {
    Q_OBJECT

public:
    // The image a write puts into the board, none when the form refused its settings (and said
    // so).
    using TImageSource = std::function<std::optional<TConfigImage>()>;
    using TPortSource = std::function<std::vector<TSerialPort>()>;

    // Finds avrdude and reads its programmers and parts at once; the choices kept from before are
    // chosen again.
    TBoardDialog(TImageSource image, TPortSource ports, QWidget* parent = nullptr);
    TBoardDialog(const TBoardDialog&) = delete;
    TBoardDialog& operator=(const TBoardDialog&) = delete;
    TBoardDialog(TBoardDialog&&) = delete;
    TBoardDialog& operator=(TBoardDialog&&) = delete;
    ~TBoardDialog() override;

    // Shows the dialog in front with the ports found now, the button of `action` the default.
    void Open(TBoardAction action);

    [[nodiscard]] bool Running() const { return run_ != nullptr; }

    // Ends the run that goes on, if any, and waits for its end.
    void StopRun();

private:
    void MakeControls();
    void ReadAvrdude();
    void ChooseAgain(const TBoardChoices& choices);
    [[nodiscard]] TBoardChoices Choices() const;
    void RefreshPorts();
    [[nodiscard]] QString PortChosen() const;
    void Start(TBoardAction action);
    void ShowResult(const QString& text);
    void UpdateButtons();
    void OnFinished(bool succeeded, const QString& text);

    TImageSource image_;
    TPortSource ports_;
    std::optional<std::filesystem::path> avrdude_; // none when it cannot be found or listed
    QString avrdudeProblem_;

    QComboBox* programmers_ = nullptr;
    QComboBox* port_ = nullptr;
    QLabel* noPortNote_ = nullptr;
    QComboBox* parts_ = nullptr;
    QComboBox* baud_ = nullptr;
    QCheckBox* trust_ = nullptr;
    QPushButton* write_ = nullptr;
    QPushButton* read_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPlainTextEdit* result_ = nullptr;
    QPlainTextEdit* log_ = nullptr;

    std::unique_ptr<TBoardRun> run_;
    bool runWrites_ = false;
    QString backupKept_;
};

} // namespace vardel
