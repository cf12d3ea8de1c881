/*
 * Turns clicks, form changes and news of a running session into calls on model_, and copies the
 * model's view onto the widgets in Draw. A click goes through Start, which picks the connection
 * and asks the model for a request, and then Run, which puts the work on a thread and ties its
 * signals back to the model. OnFinished gives the model the end of the run. If that leaves a
 * question, AskTheQuestion puts it from the event loop, and the answer may lead into Run again.
 * Whether run_ is set decides whether this dialog counts as running.
 */
#include "BoardDialog.h"

#include "BoardChoices.h"
#include "BoardLog.h"
#include "BoardText.h"
#include "ConnectionFields.h"
#include "DialogRun.h"
#include "RestoreDialog.h"
#include "board/AvrdudeListing.h"
#include "board/BoardConnection.h"
#include "board/BoardError.h"
#include "board/BoardSetup.h"
#include "platform/ApplicationText.h"
#include "platform/PathText.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>
#include <utility>

namespace vardel {
namespace {

constexpr int kPreviewLines = 8; // the settings and the line before them, with room to spare
constexpr int kPreviewColumns = 40;
constexpr int kDetailsLines = 9;
constexpr int kDetailsColumns = 96;
constexpr int kChangesLines = 3;
constexpr int kNoteLines = 1;
// Four redraws a second while a run goes on.
constexpr auto kTickInterval = std::chrono::milliseconds(250);

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

// Lines of text as a text box shows them: no empty line after the last.
QString LinesText(const std::string& text) {
    QString lines = FromUtf8(text);
    while (lines.endsWith('\n')) {
        lines.chop(1);
    }
    return lines;
}

// A label `lines` tall at the least, wrapping its text.
QLabel* MakeNote(QWidget& parent, const QString& name, int lines) {
    auto* note = new QLabel(&parent);
    note->setObjectName(name);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The height is reserved even for an empty note, so the controls below it do not jump when its
    // text comes and goes.
    note->setMinimumHeight(note->fontMetrics().lineSpacing() * lines);
    return note;
}

} // namespace

TBoardDialog::TBoardDialog(TFormSource form, TPortSource ports, QWidget* parent)
    : QDialog(parent)
    , form_(std::move(form)) {
    setWindowTitle("Board");
    // The controls come before FormChanged and UpdateReady, because both end in Draw, which uses
    // the widgets without checking for null. The form's Preview is called from within this
    // constructor too, so it has to work by then.
    MakeControls(std::move(ports));
    tick_.setInterval(kTickInterval);
    // The model is handed the time rather than reading a clock. The timer runs from Run to
    // OnFinished, so an idle dialog is not redrawn by it.
    connect(&tick_, &QTimer::timeout, this, [this] {
        model_.Tick(SteadyNow());
        Draw();
    });
    // The question after a run is asked once its end has been drawn, outside the run's signal.
    ask_.setSingleShot(true);
    // A zero interval fires when control is next back in the event loop, after OnFinished has
    // returned and let go of the ended run.
    ask_.setInterval(0);
    connect(&ask_, &QTimer::timeout, this, &TBoardDialog::AskTheQuestion);
    FormChanged();
    UpdateReady();
}

// Destroying run_ cancels a run that still goes on and blocks until its thread has ended.
TBoardDialog::~TBoardDialog() = default;

void TBoardDialog::MakeControls(TPortSource ports) {
    auto* layout = new QVBoxLayout(this);
    // The dialog keeps to the size its layout asks for and cannot be resized by hand, so it grows
    // when the list of changes appears and shrinks when the list is hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);
    auto* choices = new QFormLayout;
    top->addLayout(choices);
    fields_ = new TConnectionFields(*this, *choices, std::move(ports));
    // Connected once the fields are built, so an Edited emitted while they are being filled is not
    // heard. The constructor calls UpdateReady itself to make up for that.
    connect(fields_, &TConnectionFields::Edited, this, &TBoardDialog::UpdateReady);

    preview_ = MakeReadOnlyText(*this, "What Write puts in", kPreviewLines, kPreviewColumns);
    preview_->setObjectName("Preview");
    top->addWidget(preview_, 0, Qt::AlignTop);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    write_ = new QPushButton("&Write to board", this);
    write_->setObjectName("WriteButton");
    read_ = new QPushButton("&Read board", this);
    read_->setObjectName("ReadButton");
    putBack_ = new QPushButton("P&ut back what it held", this);
    putBack_->setObjectName("PutBackButton");
    stop_ = new QPushButton("&Stop", this);
    stop_->setObjectName("StopButton");
    auto* close = new QPushButton("Close", this);
    close->setObjectName("CloseButton");
    for (auto* button : {write_, read_, putBack_, stop_}) {
        buttons->addWidget(button);
    }
    buttons->addStretch();
    buttons->addWidget(close);
    // No button is the default, and none presses itself on Enter: Enter in a field starts nothing.
    for (auto* button : findChildren<QPushButton*>()) {
        // findChildren reaches the buttons made up to here. The log is built further down and
        // turns this off for its own two; a button added after this loop has to do the same, since
        // a push button in a QDialog is auto-default from the start.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(write_, &QPushButton::clicked, this, [this] { Start(TBoardAction::Write); });
    connect(read_, &QPushButton::clicked, this, [this] { Start(TBoardAction::Read); });
    connect(putBack_, &QPushButton::clicked, this, [this] { Start(TBoardAction::PutBack); });
    connect(stop_, &QPushButton::clicked, this, &TBoardDialog::Stop);
    // QDialog's handling of close calls reject on a visible dialog, so this button and Escape both
    // pass through the question in reject.
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    step_ = MakeNote(*this, "ProgressStep", kNoteLines);
    layout->addWidget(step_);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("Progress");
    progress_->setAccessibleName("Progress");
    progress_->setTextVisible(false); // the step above says how far it is, in words
    layout->addWidget(progress_);

    auto* headline = new QHBoxLayout;
    layout->addLayout(headline);
    headlineMark_ = new QLabel(this);
    headlineMark_->setObjectName("HeadlineMark");
    const int markSize = style()->pixelMetric(QStyle::PM_SmallIconSize);
    headlineMark_->setFixedSize(markSize, markSize);
    headline->addWidget(headlineMark_);
    headline_ = new QLabel(this);
    headline_->setObjectName("Headline");
    headline_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = headline_->font();
    bold.setBold(true);
    headline_->setFont(bold);
    headline_->setMinimumHeight(headline_->fontMetrics().lineSpacing());
    headline->addWidget(headline_, 1);

    changes_ = new QListWidget(this);
    changes_->setObjectName("Changes");
    changes_->setAccessibleName("What the run changed");
    // Room for three rows and the frame, with 2 pixels to spare at each edge: a line spacing of 16
    // and a frame of 1 give 16 * 3 + 2 * (1 + 2) = 54.
    changes_->setFixedHeight(changes_->fontMetrics().lineSpacing() * kChangesLines +
                             2 * (changes_->frameWidth() + 2));
    changes_->setSelectionMode(QAbstractItemView::NoSelection);
    changes_->hide(); // shown with a run's changes
    layout->addWidget(changes_);

    details_ = MakeReadOnlyText(*this, "Details", kDetailsLines, kDetailsColumns);
    details_->setObjectName("Details");
    // A backup's path moves whole to the next line rather than break in the middle.
    details_->setWordWrapMode(QTextOption::WordWrap);
    details_->setPlaceholderText("What the board holds, or what kept it from being reached, "
                                 "shows here after a run.");
    layout->addWidget(details_);

    log_ = new TBoardLog(this);
    layout->addWidget(log_);
}

void TBoardDialog::UpdateReady() {
    const std::string why = fields_->NotReady();
    // An empty reason means the fields are ready; the same string serves as both the flag and the
    // explanation.
    model_.SetReady(why.empty(), why);
    Draw();
}

void TBoardDialog::FormChanged() {
    const TImagePreview preview = form_.Preview();
    // Image and refusal go to the model together, so a form that cannot be saved replaces the
    // earlier preview with its reason.
    model_.SetImage(preview.Image, preview.Refusal);
    Draw();
}

void TBoardDialog::Open(TBoardAction action) {
    if (!Running()) {
        fields_->RefreshPorts();
    }
    show();
    raise();
    activateWindow();
    // Any action but Read lands on the Write button, PutBack included. A disabled button cannot
    // take the focus, so then it stays where it was.
    QPushButton* button = action == TBoardAction::Read ? read_ : write_;
    if (button->isEnabled()) {
        button->setFocus(Qt::OtherFocusReason);
    }
}

void TBoardDialog::OpenRestore() {
    if (restore_ == nullptr) {
        // The restore dialog gets a function rather than a connection, so each call sees the
        // choices as they are at that moment. The model's own reason comes first; only when there
        // is none are the fields asked, and their refusal then becomes the reason. The result thus
        // carries either a connection or a non-empty reason from the model, or the text of the
        // exception.
        const auto chosen = [this] {
            TRestoreDialog::TChosenBoard board{std::nullopt, model_.View().NotReady};
            if (board.Why.empty()) {
                try {
                    board.Connection = fields_->Connection();
                } catch (const Exception& refused) {
                    board.Why = ShownErrorText(refused.Message());
                }
            }
            return board;
        };
        restore_ = new TRestoreDialog(
            chosen, fields_->Avrdude(), [this] { return Running(); }, this);
        // While the restore's run has the board, this dialog starts nothing and says why.
        connect(restore_, &TRestoreDialog::Changed, this, [this] {
            std::string other = restore_->Running() ? restore_->View().Status : std::string();
            // Draw calls the restore dialog's BoardChanged. Acting on a changed status alone, and
            // storing it before drawing, stops a Changed raised from there from going round in
            // circles.
            if (other != otherRun_) {
                otherRun_ = std::move(other);
                model_.SetOtherRun(otherRun_);
                Draw();
            }
        });
    }
    restore_->OpenWithBackupsNow();
}

void TBoardDialog::Start(TBoardAction action) {
    // One run at the board at a time: the restore's, or this dialog's.
    if (BoardBusy()) {
        return;
    }
    // A put-back goes to the board that was written, whatever the fields have been changed to
    // since. The other actions replace this with the connection the fields name now.
    TBoardConnection connection = putBackTo_;
    if (action != TBoardAction::PutBack) {
        try {
            connection = fields_->Connection();
        } catch (const Exception&) {
            return; // the view says why, and the buttons are off
        }
    }
    if (action == TBoardAction::Write) {
        // The button's clamps and marks on the form, as the preview showed them.
        const std::optional<TConfigImage> image = form_.Take();
        if (!image) {
            return;
        }
        // The model must hold the image just taken before it is asked to start, so that what is
        // written is what the form now shows.
        model_.SetImage(image);
    }
    const std::optional<TRunRequest> request = model_.Start(action, connection.Port, SteadyNow());
    // The model may decline; drawing its view again is then all that happens, and the kept choices
    // are left alone.
    if (!request) {
        Draw();
        return;
    }
    // Choices are kept once a run has been granted. A put-back does not use the fields, so what
    // they hold then is not saved.
    if (action != TBoardAction::PutBack) {
        SaveBoardChoices(fields_->Choices());
    }
    // Inside a slot, sender is the button that was clicked. OnFinished gives the focus back to it,
    // and skips that step when this is null.
    startedBy_ = qobject_cast<QPushButton*>(sender());
    Run(*request, connection);
}

void TBoardDialog::Run(const TRunRequest& request, const TBoardConnection& connection) {
    // Kept for a follow-up run after a question. AskTheQuestion passes lastRun_ itself, which
    // makes this a harmless self-assignment.
    lastRun_ = connection;
    runKind_ = request.Task.Kind;
    log_->Clear();
    run_ =
        std::make_unique<TBoardRun>(connection, request.Task, request.Trust,
                                    TBoardRunSettings{PathText(*fields_->Avrdude()), std::nullopt});
    connect(run_.get(), &TBoardRun::Messages, log_, &TBoardLog::Add);
    FollowTheSteps(*run_, *this, model_, [this] { Draw(); });
    // The run emits from its own thread. Naming this dialog as the context makes Qt queue the call
    // to the window's thread, so model_ is not touched from two threads.
    connect(run_.get(), &TBoardRun::BackupKept, this,
            [this](const QString& path) { model_.BackupKept(path.toStdString()); });
    connect(run_.get(), &TBoardRun::Finished, this, &TBoardDialog::OnFinished);
    tick_.start();
    Draw();
    // Draw has to come first: Stop can take the focus only once the view has enabled it.
    stop_->setFocus(Qt::OtherFocusReason);
}

void TBoardDialog::OnFinished() {
    if (!run_) {
        return; // stopped and waited for already
    }
    tick_.stop();
    // Moving the run out makes Running false before the end is told and drawn. The local owner
    // then joins the thread on return, a short wait since Finished is the last thing the thread
    // emits.
    const std::unique_ptr<TBoardRun> run = std::move(run_);
    TellTheEnd(*run, model_);
    // Needs both an outcome and the model's offer to put back. After a failed write, or a read,
    // the connection of the earlier write stays in place.
    if (run->Outcome() && runKind_ == TBoardTask::TKind::Write && model_.View().CanPutBack) {
        putBackTo_ = run->Connection();
    }
    Draw();
    if (startedBy_ != nullptr && startedBy_->isEnabled()) {
        startedBy_->setFocus(Qt::OtherFocusReason);
    }
    if (model_.View().Question) {
        ask_.start();
    }
}

void TBoardDialog::AskTheQuestion() {
    // A copy, because the view it comes from can change before the answer is in. An empty one
    // means the question has gone since the timer was started.
    const std::optional<TDialogQuestion> question = model_.View().Question;
    if (!question) {
        return;
    }
    const std::optional<TRunRequest> request = model_.Answer(Ask(*this, *question), SteadyNow());
    if (request) {
        // A follow-up run skips Start, so the form is not taken again, the choices are not saved
        // again, and the focus still returns to the button that began it all.
        Run(*request, lastRun_);
    } else {
        Draw();
    }
}

void TBoardDialog::Stop() {
    // The model decides whether the run is to be cancelled. Cancelling only sets a flag; run_
    // stays until Finished arrives, so the dialog counts as running until then.
    if (model_.Stop() && run_) {
        run_->Cancel();
    }
    Draw();
}

void TBoardDialog::reject() {
    if (MayClose(*this, model_, [this] { Stop(); })) {
        QDialog::reject();
    }
}

bool TBoardDialog::BoardBusy() const {
    return Running() || (restore_ != nullptr && restore_->Running());
}

std::string TBoardDialog::RestoreOutOfSight() const {
    // This dialog shows the restore's status in its step line, so the status is out of sight only
    // when both dialogs are hidden.
    const bool hidden = restore_ != nullptr && restore_->Running() && !restore_->isVisible();
    return hidden && !isVisible() ? restore_->View().Status : std::string();
}

bool TBoardDialog::AskToLeave() {
    // The restore dialog is asked first, and a refusal there ends the matter before this dialog's
    // own run is touched.
    if (restore_ != nullptr && !restore_->AskToLeave()) {
        return false;
    }
    return MayLeave(*parentWidget(), model_, run_);
}

void TBoardDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    fields_->FitNote();
    emit Changed();
}

void TBoardDialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    emit Changed();
}

void TBoardDialog::Draw() {
    const TBoardDialogView& view = model_.View();
    // Setting the text anew would drop the user's selection and scroll position at every tick, so
    // it is set only when it differs. The comparison uses the trimmed text: a view of "a\n" is
    // shown as "a" and would otherwise differ each time.
    if (preview_->toPlainText() != LinesText(view.Preview)) {
        preview_->setPlainText(LinesText(view.Preview));
    }
    fields_->SetEditable(view.ChoicesEditable);
    if (restore_ != nullptr) {
        restore_->BoardChanged();
    }
    write_->setEnabled(view.CanWrite);
    read_->setEnabled(view.CanRead);
    putBack_->setEnabled(view.CanPutBack);
    stop_->setEnabled(view.CanStop);
    // With no run, the place of its step says why none can start, if so.
    DrawRunProgress(view.Progress, view.OtherRun.empty() ? view.NotReady : view.OtherRun, *step_,
                    *progress_);
    DrawHeadline(view);
    // Refilled at each draw; the list allows no selection, so none is lost.
    changes_->clear();
    for (const std::string& change : view.Changes) {
        changes_->addItem(FromUtf8(change));
    }
    changes_->setVisible(!view.Changes.empty());
    if (details_->toPlainText() != LinesText(view.Details)) {
        details_->setPlainText(LinesText(view.Details));
        // Screen readers announce the change of the description.
        details_->setAccessibleDescription(details_->toPlainText());
    }
    emit Changed();
}

void TBoardDialog::DrawHeadline(const TBoardDialogView& view) {
    headline_->setText(FromUtf8(view.Headline));
    headline_->setAccessibleName(headline_->text());
    // A mark of its own shape for each end, the words telling it first.
    QStyle::StandardPixmap mark = QStyle::SP_DialogApplyButton;
    QColor color = palette().color(QPalette::WindowText);
    switch (view.Result) {
    case TRunResult::None:
        headlineMark_->clear();
        return;
    case TRunResult::Succeeded:
        // Success keeps the mark chosen above and changes the colour alone; the two ends below
        // replace both.
        color = QColor(0x1B, 0x6B, 0x1B);
        break;
    case TRunResult::NothingDone:
        mark = QStyle::SP_MessageBoxWarning;
        color = QColor(0x8A, 0x4B, 0x00);
        break;
    case TRunResult::MayHoldPart:
        mark = QStyle::SP_MessageBoxCritical;
        color = QColor(0xA0, 0x00, 0x00);
        break;
    }
    headlineMark_->setPixmap(style()->standardIcon(mark).pixmap(headlineMark_->size()));
    QPalette colored = headline_->palette();
    colored.setColor(QPalette::WindowText, color);
    headline_->setPalette(colored);
}

} // namespace vardel
