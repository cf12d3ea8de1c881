#pragma once

#include "BoardRun.h"
#include "board/BoardConnection.h"
#include "board/RestoreModel.h"

#include <QDialog>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace vardel {

class TBoardLog;

// Board → Restore a backup…, drawing TRestoreModel's view: the backups, newest first, a button
// that opens their folder, Read (a session that changes nothing), what the restore will change,
// Restore and Restore every address (asked first), the headline and details at the end and
// avrdude's messages. The board is the one the Board dialog's choices name.
class TRestoreDialog final : public QDialog {
    Q_OBJECT

public:
    // The Board dialog's choices as they are now: the connection, or why no run can start.
    struct TChosenBoard {
        std::optional<TBoardConnection> Connection;
        std::string Why;
    };
    using TBoardSource = std::function<TChosenBoard()>;

    // `avrdude` none when it cannot be found; `boardBusy` tells whether the Board dialog runs.
    TRestoreDialog(TBoardSource board, std::optional<std::filesystem::path> avrdude,
                   std::function<bool()> boardBusy, QWidget* parent = nullptr);
    TRestoreDialog(const TRestoreDialog&) = delete;
    TRestoreDialog& operator=(const TRestoreDialog&) = delete;
    TRestoreDialog(TRestoreDialog&&) = delete;
    TRestoreDialog& operator=(TRestoreDialog&&) = delete;
    ~TRestoreDialog() override;

    // Shows the dialog in front with the backups found now.
    void OpenWithBackupsNow();
    // The Board dialog's choices changed.
    void BoardChanged();

    [[nodiscard]] bool Running() const { return run_ != nullptr; }
    [[nodiscard]] const TRestoreView& View() const { return model_.View(); }

    // Before the program ends: asks whether to stop a run that goes on; true when the program may
    // end, the run stopped and waited for.
    bool AskToLeave();

    // Closing (Close, Escape) during a run asks whether to stop it or keep it running.
    void reject() override;

signals:
    // The view changed: for the Board dialog, which starts nothing while a run here goes on.
    void Changed();

private:
    void MakeControls();
    void ListBackupsNow();
    void Run(const std::optional<TRunRequest>& request);
    void OnFinished();
    void Stop();
    void Draw();

    TBoardSource board_;
    std::optional<std::filesystem::path> avrdude_;
    std::function<bool()> boardBusy_;
    TRestoreModel model_;
    std::optional<TBoardConnection> connection_;

    QLabel* boardNote_ = nullptr;
    QListWidget* backups_ = nullptr;
    QPushButton* folder_ = nullptr;
    QPushButton* read_ = nullptr;
    QPushButton* restore_ = nullptr;
    QPushButton* restoreWhole_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPlainTextEdit* preview_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* headline_ = nullptr;
    QPlainTextEdit* details_ = nullptr;
    TBoardLog* log_ = nullptr;
    QTimer tick_;

    std::unique_ptr<TBoardRun> run_;
};

} // namespace vardel
