#pragma once

#include "BoardRun.h"
#include "board/BoardDialogModel.h"
#include "config/ImagePreview.h"
#include "platform/SerialPorts.h"

#include <QDialog>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace vardel {

class TBoardLog;
class TConnectionFields;
class TRestoreDialog;
struct TBoardChoices;

// The Board dialog, drawing TBoardDialogModel's view: the connection to the board (programmer,
// port, part, baud rate), what a write will put in as the form changes, Write, Read and the
// put-back of what a write replaced, run off the window's thread, their named steps, the headline,
// what changed and the details at the end, and avrdude's messages. It passes on the user's
// actions and what the run tells. Modeless: the form stays usable while a run goes on, but a
// second run cannot start.
class TBoardDialog final : public QDialog {
    Q_OBJECT

public:
    // What the dialog asks of the form.
    struct TFormSource {
        // The image the button would save, touching no control.
        std::function<TImagePreview()> Preview;
        // The same image with the button's clamps and red marks on the form, at a write; none
        // after the form's own message.
        std::function<std::optional<TConfigImage>()> Take;
    };
    using TPortSource = std::function<std::vector<TSerialPort>()>;

    // Finds avrdude and reads its programmers and parts at once; the choices kept from before are
    // chosen again.
    TBoardDialog(TFormSource form, TPortSource ports, QWidget* parent = nullptr);
    TBoardDialog(const TBoardDialog&) = delete;
    TBoardDialog& operator=(const TBoardDialog&) = delete;
    TBoardDialog(TBoardDialog&&) = delete;
    TBoardDialog& operator=(TBoardDialog&&) = delete;
    ~TBoardDialog() override;

    // Shows the dialog in front with the ports found now, the focus on the button of `action`
    // (none is the default: Enter in a field starts nothing).
    void Open(TBoardAction action);

    // Board → Restore a backup…: the restore dialog, on the board these choices name.
    void OpenRestore();

    [[nodiscard]] bool Running() const { return run_ != nullptr; }
    [[nodiscard]] const TBoardDialogView& View() const { return model_.View(); }

    // Whether a run here or in the restore dialog has the board.
    [[nodiscard]] bool BoardBusy() const;
    // The status of a restore's run that goes on with no dialog showing it; else empty.
    [[nodiscard]] std::string RestoreOutOfSight() const;

    // Before the program ends: asks whether to stop a run that goes on; true when the program may
    // end, the run stopped and waited for.
    bool AskToLeave();

    // The form's settings changed: the preview follows.
    void FormChanged();

    // Closing (Close, Escape) during a run asks whether to stop it or keep it running.
    void reject() override;

signals:
    // The view changed, or the dialog was shown or hidden: for the main window's status bar.
    void Changed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void MakeControls(TPortSource ports);
    void UpdateReady();
    void Start(TBoardAction action);
    void Run(const TRunRequest& request, const TBoardConnection& connection);
    void OnFinished();
    void AskTheQuestion();
    void Stop();
    void Draw();
    void DrawHeadline(const TBoardDialogView& view);

    TFormSource form_;
    TBoardDialogModel model_{TFrontEnd::Window};
    TConnectionFields* fields_ = nullptr;

    QPlainTextEdit* preview_ = nullptr;
    QPushButton* write_ = nullptr;
    QPushButton* read_ = nullptr;
    QPushButton* putBack_ = nullptr;
    QPushButton* stop_ = nullptr;
    QLabel* step_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* headlineMark_ = nullptr;
    QLabel* headline_ = nullptr;
    QListWidget* changes_ = nullptr;
    QPlainTextEdit* details_ = nullptr;
    TBoardLog* log_ = nullptr;
    QTimer tick_;
    QTimer ask_;

    std::unique_ptr<TBoardRun> run_;
    TRestoreDialog* restore_ = nullptr; // made when first opened
    std::string otherRun_;              // the restore's run's status while it has the board
    QPushButton* startedBy_ = nullptr;
    TBoardConnection lastRun_; // the connection of the run started last, for the vouched one
    TBoardTask::TKind runKind_ = TBoardTask::TKind::Read;
    TBoardConnection putBackTo_; // the connection of the write that can be put back
};

} // namespace vardel
