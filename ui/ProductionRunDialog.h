#pragma once

#include "BoardRun.h"
#include "board/ProductionRun.h"
#include "board/RunBoard.h"
#include "config/SettingTexts.h"
#include "platform/SerialPorts.h"

#include <QDialog>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace vardel {

class TBoardLog;
class TConnectionFields;

// Board → Production run…: many boards in a row on one port, drawing TProductionRun's view. The
// connection (programmer, port, part, baud rate), the form's image for every board or a table of
// boards (CSV) row by row, the settle time and an optional count; Start, Stop and, after a board
// that failed, the button that goes on with the next. A large panel says WRITTEN or FAILED of the
// last board with its line, beside the counters, the last boards and the log's path. The port is
// looked at by a timer (never opened to see whether it is there); each board is written on a
// thread of its own.
class TProductionRunDialog final : public QDialog {
    Q_OBJECT

public:
    // What the dialog asks of the form.
    struct TFormSource {
        // The image the button would save, with its clamps and red marks; none after the form's
        // own message.
        std::function<std::optional<TConfigImage>()> Take;
        // The settings as texts, which a table's rows change.
        std::function<TSettingTexts()> Settings;
    };
    using TPortSource = std::function<std::vector<TSerialPort>()>;

    TProductionRunDialog(TFormSource form, TPortSource ports, QWidget* parent = nullptr);
    TProductionRunDialog(const TProductionRunDialog&) = delete;
    TProductionRunDialog& operator=(const TProductionRunDialog&) = delete;
    TProductionRunDialog(TProductionRunDialog&&) = delete;
    TProductionRunDialog& operator=(TProductionRunDialog&&) = delete;
    ~TProductionRunDialog() override;

    // Shows the dialog in front with the ports found now, the focus on Start.
    void ShowInFront();

    // A run has started and not ended.
    [[nodiscard]] bool Running() const;
    [[nodiscard]] const std::optional<TProductionRun>& Run() const { return run_; }

    // Before the program ends: asks whether to stop a run that goes on; true when the program may
    // end, the run stopped and a board being written waited for.
    bool AskToLeave();

    // Closing (Close, Escape) during a run asks whether to stop it.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void MakeControls(TPortSource ports);
    void ChooseTable();
    void UpdateReady();
    [[nodiscard]] std::string NotReady() const;
    void Start();
    [[nodiscard]] std::optional<std::vector<TBoardRow>> Rows();
    void Step();
    void WriteBoard(const TRunStep& step);
    void BoardFinished();
    void Stop();
    void Acknowledge();
    void Arm();
    [[nodiscard]] TArming Arming() const;
    void Draw();
    void DrawResult(const TProductionView& view);

    TFormSource form_;
    TConnectionFields* fields_ = nullptr;
    QRadioButton* fromForm_ = nullptr;
    QRadioButton* fromTable_ = nullptr;
    QLineEdit* table_ = nullptr;
    QPushButton* chooseTable_ = nullptr;
    QComboBox* arming_ = nullptr;
    QSpinBox* settle_ = nullptr;
    QSpinBox* count_ = nullptr;
    QCheckBox* sound_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* goOn_ = nullptr;
    QPushButton* arm_ = nullptr;
    QLabel* notReady_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* result_ = nullptr;
    QLabel* resultLine_ = nullptr;
    QLabel* written_ = nullptr;
    QLabel* failed_ = nullptr;
    QListWidget* recent_ = nullptr;
    QLabel* logPath_ = nullptr;
    TBoardLog* messages_ = nullptr;
    QTimer poll_;

    std::optional<TProductionRun> run_;
    TRunBoardSetup setup_;
    std::string port_; // the port's fixed place, which the run watches
    std::filesystem::path log_;
    // What the board's thread made, read once it has finished.
    TRunRecord record_;
    std::optional<std::string> logFailure_;
    // The board being written; last, so that its thread is ended before what it writes goes.
    std::unique_ptr<TBoardRun> board_;
};

} // namespace vardel
