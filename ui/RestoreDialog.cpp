/*
 * Restores a backup to a board, or reads the board, from a window that leaves the decisions to
 * model_. Clicks and list choices go to the model, and Draw copies its view into the widgets. When
 * the model returns a request, Run makes a TBoardRun from it; the run's signals bring back
 * messages, steps and the end, and OnFinished hands the result to the model and drops the run.
 * BoardChanged must have settled connection_ before a run can start, and it leaves that connection
 * alone while one goes on.
 */
#include "RestoreDialog.h"

#include "BoardLog.h"
#include "BoardText.h"
#include "DialogRun.h"
#include "board/BoardBackup.h"
#include "platform/PathText.h"
#include "platform/UserFiles.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace vardel {
namespace {

// Heights are in lines of text and the width in average character widths, so the boxes scale with
// the font.
constexpr int kBackupLines = 6;
constexpr int kPreviewLines = 4;
constexpr int kDetailsLines = 5;
constexpr int kColumns = 110;

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

// The model's file reader. Binary mode keeps the bytes as they are on disk, without line-end
// translation; a file that cannot be opened throws, and an empty one gives an empty string.
std::string ReadWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("it cannot be opened");
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Draw comes here four times a second during a run. Setting the same text again would drop the
// reader's selection and scroll position, so the box is touched only when its text differs.
void SetTextOf(QPlainTextEdit& box, const QString& text) {
    if (box.toPlainText() != text) {
        box.setPlainText(text);
        box.setAccessibleDescription(text); // screen readers announce the change
    }
}

} // namespace

TRestoreDialog::TRestoreDialog(TBoardSource board, std::optional<std::filesystem::path> avrdude,
                               std::function<bool()> boardBusy, QWidget* parent)
    : QDialog(parent)
    , board_(std::move(board))
    , avrdude_(std::move(avrdude))
    , boardBusy_(std::move(boardBusy))
    , model_(TFrontEnd::Window, ReadWhole) {
    // The controls are made before BoardChanged, which writes to boardNote_ and draws all the
    // others. The timer is only set up here; Run starts it.
    setWindowTitle("Restore a backup");
    MakeControls();
    tick_.setInterval(std::chrono::milliseconds(250));
    connect(&tick_, &QTimer::timeout, this, [this] {
        model_.Tick(SteadyNow());
        Draw();
    });
    BoardChanged();
}

TRestoreDialog::~TRestoreDialog() = default;

void TRestoreDialog::MakeControls() {
    auto* layout = new QVBoxLayout(this);
    // The dialog keeps to its layout's size hint and cannot be resized by hand, so it widens by
    // itself when ListBackupsNow raises the list's minimum width.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    boardNote_ = new QLabel(this);
    boardNote_->setObjectName("BoardNote");
    boardNote_->setWordWrap(true);
    layout->addWidget(boardNote_);

    auto* caption = new QLabel("&Backups, newest first:", this);
    layout->addWidget(caption);
    backups_ = new QListWidget(this);
    backups_->setObjectName("BackupList");
    backups_->setAccessibleName(SpokenName(caption->text()));
    caption->setBuddy(backups_);
    backups_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    backups_->setMinimumWidth(backups_->fontMetrics().averageCharWidth() * kColumns);
    backups_->setFixedHeight(backups_->fontMetrics().lineSpacing() * kBackupLines +
                             2 * (backups_->frameWidth() + 2));
    layout->addWidget(backups_);
    connect(backups_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Qt gives row -1 when no row is current, which becomes "no choice". Other rows serve
        // directly as indexes into the model's backups, so the list must keep the model's order.
        model_.Choose(row >= 0 ? std::optional<std::size_t>(row) : std::nullopt);
        Draw();
    });

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    folder_ = new QPushButton("Open the backups' &folder", this);
    folder_->setObjectName("FolderButton");
    read_ = new QPushButton("&Read the board", this);
    read_->setObjectName("ReadButton");
    restore_ = new QPushButton("Re&store", this);
    restore_->setObjectName("RestoreButton");
    restoreWhole_ = new QPushButton("Restore every &address\u2026", this);
    restoreWhole_->setObjectName("RestoreWholeButton");
    stop_ = new QPushButton("S&top", this);
    stop_->setObjectName("StopButton");
    auto* close = new QPushButton("Close", this);
    close->setObjectName("CloseButton");
    for (auto* button : {folder_, read_, restore_, restoreWhole_, stop_}) {
        buttons->addWidget(button);
    }
    buttons->addStretch();
    buttons->addWidget(close);
    // Enter in the list starts nothing: no button presses itself.
    for (auto* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(folder_, &QPushButton::clicked, this, [] {
        if (const auto folder = BackupFolder()) {
            // Makes the folder first, since there may be no backup yet; a folder that exists is
            // left as it is.
            std::filesystem::create_directories(*folder);
            QDesktopServices::openUrl(QUrl::fromLocalFile(FromUtf8(PathText(*folder))));
        }
    });
    connect(read_, &QPushButton::clicked, this, [this] { Run(model_.Read(SteadyNow())); });
    connect(restore_, &QPushButton::clicked, this,
            [this] { Run(model_.Restore(false, SteadyNow())); });
    connect(restoreWhole_, &QPushButton::clicked, this, [this] {
        // This way takes two steps: Restore(true) leaves a question in the view, and only the
        // request that Answer returns is run. The question is copied out of the view, so it stays
        // valid if the view changes while Ask waits.
        model_.Restore(true, SteadyNow());
        Draw();
        if (const auto question = model_.View().Question) {
            Run(model_.Answer(Ask(*this, *question), SteadyNow()));
        }
    });
    connect(stop_, &QPushButton::clicked, this, &TRestoreDialog::Stop);
    // QDialog turns closing a visible dialog into reject(), so this button meets the same check as
    // Escape.
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    preview_ = MakeReadOnlyText(*this, "What the restore changes", kPreviewLines, kColumns);
    preview_->setObjectName("Preview");
    layout->addWidget(preview_);
    status_ = new QLabel(this);
    status_->setObjectName("ProgressStep");
    // Keeps a line's height while the label is empty; otherwise the dialog would change size as
    // steps come and go.
    status_->setMinimumHeight(status_->fontMetrics().lineSpacing());
    layout->addWidget(status_);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("Progress");
    progress_->setAccessibleName("Progress");
    progress_->setTextVisible(false); // the step above says how far it is, in words
    layout->addWidget(progress_);
    headline_ = new QLabel(this);
    headline_->setObjectName("Headline");
    headline_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = headline_->font();
    bold.setBold(true);
    headline_->setFont(bold);
    headline_->setMinimumHeight(headline_->fontMetrics().lineSpacing());
    layout->addWidget(headline_);
    details_ = MakeReadOnlyText(*this, "Details", kDetailsLines, kColumns);
    details_->setObjectName("Details");
    details_->setWordWrapMode(QTextOption::WordWrap);
    layout->addWidget(details_);
    log_ = new TBoardLog(this);
    layout->addWidget(log_);
}

// The model gets the list first and the rows are then taken from its view, so row numbers and
// model indexes agree. Signals are blocked during the refill because clear() and addItem() could
// otherwise report a row change and make a choice nobody made.
void TRestoreDialog::ListBackupsNow() {
    model_.SetBackups(ListBackups(), BackupFolderText());
    const QSignalBlocker quiet(backups_);
    backups_->clear();
    for (const std::string& row : model_.View().Backups) {
        backups_->addItem(FromUtf8(row));
    }
    // As wide as its longest row: a row cut short hides what the backup holds.
    backups_->setMinimumWidth(
        std::max(backups_->fontMetrics().averageCharWidth() * kColumns,
                 backups_->sizeHintForColumn(0) + 2 * (backups_->frameWidth() + 4)));
    Draw();
}

void TRestoreDialog::OpenWithBackupsNow() {
    // During a run the list and the board stay as they are, and the window is only brought to the
    // front.
    if (!Running()) {
        ListBackupsNow();
        BoardChanged();
    }
    show();
    raise();
    activateWindow();
    backups_->setFocus(Qt::OtherFocusReason);
}

// An empty reason means that the board can be used. The source's own reason goes before the one
// about avrdude, and either leaves connection_ empty, so Run refuses to start.
void TRestoreDialog::BoardChanged() {
    const TChosenBoard chosen = board_();
    std::string why = chosen.Why;
    if (why.empty() && !avrdude_) {
        why = "avrdude is not found";
    }
    // A run in progress keeps the connection it began with, even if another board is chosen
    // meanwhile.
    if (!Running()) {
        connection_ = why.empty() ? chosen.Connection : std::nullopt;
    }
    const TBoardConnection shown = chosen.Connection.value_or(TBoardConnection{});
    model_.SetConnection(why.empty(), shown.Part, shown.Port, why);
    boardNote_->setText(
        why.empty() ? FromUtf8("The board the Board dialog names: " + ConnectionText(shown) + ".")
                    : FromUtf8("No board to read: " + why));
    Draw();
}

// Takes the model's answer as it comes: without a request or a connection, or with a run going on,
// it only redraws.
void TRestoreDialog::Run(const std::optional<TRunRequest>& request) {
    if (!request || !connection_ || Running()) {
        Draw();
        return;
    }
    // Asked again although Draw disables the buttons for a busy board: they show the state at the
    // last draw, and the port may have been taken since.
    if (boardBusy_()) {
        Draw();
        return; // the Board dialog's run has the port
    }
    log_->Clear();
    // avrdude_ can be dereferenced here because BoardChanged sets connection_ only when avrdude_
    // has a value.
    run_ = std::make_unique<TBoardRun>(*connection_, request->Task, request->Trust,
                                       TBoardRunSettings{PathText(*avrdude_), std::nullopt});
    connect(run_.get(), &TBoardRun::Messages, log_, &TBoardLog::Add);
    FollowTheSteps(*run_, *this, model_, [this] { Draw(); });
    connect(run_.get(), &TBoardRun::Finished, this, &TRestoreDialog::OnFinished);
    tick_.start();
    // Draws before moving the focus, since Stop must be enabled to take it. OnFinished keeps the
    // same order for the list.
    Draw();
    stop_->setFocus(Qt::OtherFocusReason);
}

void TRestoreDialog::OnFinished() {
    if (!run_) {
        return;
    }
    tick_.stop();
    // The run moves to a local, so run_ is already empty when Draw emits Changed, while the object
    // lives on for TellTheEnd and is destroyed on return. A second Finished would stop at the
    // check above.
    const std::unique_ptr<TBoardRun> run = std::move(run_);
    TellTheEnd(*run, model_);
    Draw();
    backups_->setFocus(Qt::OtherFocusReason);
}

// Cancels only if the model accepts the stop. run_ is kept, as OnFinished clears it when the run
// reports its end.
void TRestoreDialog::Stop() {
    if (model_.Stop() && run_) {
        run_->Cancel();
    }
    Draw();
}

// When MayClose returns false the dialog stays open. It is handed Stop, so that a stop made from
// there goes through the model too.
void TRestoreDialog::reject() {
    if (MayClose(*this, model_, [this] { Stop(); })) {
        QDialog::reject();
    }
}

// The parent is dereferenced, so this may be called only on a dialog that was made with one.
bool TRestoreDialog::AskToLeave() {
    return MayLeave(*parentWidget(), model_, run_);
}

// Shows the model's current view, so whatever changes the model calls this afterwards. The read
// and restore buttons need both the model's leave and a Board dialog that is not busy.
void TRestoreDialog::Draw() {
    const TRestoreView& view = model_.View();
    backups_->setEnabled(view.CanChoose);
    read_->setEnabled(view.CanRead && !boardBusy_());
    restore_->setEnabled(view.CanRestore && !boardBusy_());
    restoreWhole_->setEnabled(view.CanRestoreWhole && !boardBusy_());
    stop_->setEnabled(view.CanStop);
    QString preview = FromUtf8(view.Preview);
    for (const std::string& change : view.Changes) {
        preview += "\n" + FromUtf8(change);
    }
    SetTextOf(*preview_, preview);
    DrawRunProgress(view.Progress, {}, *status_, *progress_);
    headline_->setText(FromUtf8(view.Headline));
    headline_->setAccessibleName(headline_->text());
    SetTextOf(*details_, FromUtf8(view.Details));
    // Sent on every draw, even when nothing differs. A slot must not call BoardChanged or anything
    // else that draws, or it would come back here without end.
    emit Changed();
}

} // namespace vardel
