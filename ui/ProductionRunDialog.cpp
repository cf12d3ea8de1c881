/*
 * Writes one board after another, driven by a timer that asks run_ for the next step. Start checks
 * the fields, settles the images, connection, log and port, then creates run_ and starts poll_.
 * Each tick calls Step; for a write it calls WriteBoard, whose thread fills record_ and
 * logFailure_. BoardFinished drops board_ and hands both to run_. Draw sets the controls from
 * run_'s view after each change. board_ exists only while a board is being written, whereas run_
 * stays after the run's end to keep its results on show.
 */
#include "ProductionRunDialog.h"

#include "BoardChoices.h"
#include "BoardLog.h"
#include "BoardText.h"
#include "ConnectionFields.h"
#include "DialogRun.h"
#include "board/BoardError.h"
#include "board/BoardRows.h"
#include "board/RunLog.h"
#include "platform/ApplicationText.h"
#include "platform/ClockTime.h"
#include "platform/PathText.h"
#include "platform/PortPresence.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <chrono>
#include <utility>

namespace vardel {
namespace {

constexpr int kMaxSettleMs = 60000;
constexpr int kMaxCount = 100000;
constexpr int kRecentLines = 5;
constexpr int kRecentColumns = 90;
constexpr int kResultPointSize = 28;
constexpr int kResultLines = 5;

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

// The result panel's word and colours for the last board; the words tell it, the colours help.
struct TResultLook {
    QString Word;
    QColor Background;
    QColor Text;
};

TResultLook LookOf(TBoardResult result) {
    switch (result) {
    case TBoardResult::Written:
        return {"WRITTEN", QColor(0x1B, 0x6B, 0x1B), Qt::white};
    case TBoardResult::Refused:
    case TBoardResult::Failed:
        return {"FAILED", QColor(0xA0, 0x00, 0x00), Qt::white};
    case TBoardResult::Stopped:
        // Stopped takes the return after the switch, which also covers a value outside the enum,
        // so a look is returned on each path.
        break;
    }
    return {"STOPPED", QColor(0x8A, 0x4B, 0x00), Qt::white};
}

} // namespace

TProductionRunDialog::TProductionRunDialog(TFormSource form, TPortSource ports, QWidget* parent)
    : QDialog(parent)
    , form_(std::move(form)) {
    setWindowTitle("Production run");
    // While a run goes on, the form and the Board dialog stay as they were at its start.
    setWindowModality(Qt::ApplicationModal);
    // The controls come before the timer's connection and UpdateReady, since Step and Draw use
    // them unchecked.
    MakeControls(std::move(ports));
    poll_.setInterval(kPortPoll);
    connect(&poll_, &QTimer::timeout, this, &TProductionRunDialog::Step);
    UpdateReady();
}

TProductionRunDialog::~TProductionRunDialog() = default;

void TProductionRunDialog::MakeControls(TPortSource ports) {
    auto* layout = new QVBoxLayout(this);
    // The window follows the layout's size hint and the user cannot resize it. A text that grows
    // would therefore resize the whole dialog, which is why several labels below get a minimum
    // height.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* rows = new QFormLayout;
    layout->addLayout(rows);
    // The fields' controls become children of this dialog, so the loop over the push buttons
    // further down finds Refresh too.
    fields_ = new TConnectionFields(*this, *rows, std::move(ports));
    connect(fields_, &TConnectionFields::Edited, this, &TProductionRunDialog::UpdateReady);

    fromForm_ = new QRadioButton("The fo&rm's settings for every board", this);
    fromForm_->setObjectName("FromFormButton");
    fromForm_->setChecked(true);
    fromTable_ = new QRadioButton("A table of boards (CSV), a l&ine each:", this);
    fromTable_->setObjectName("FromTableButton");
    auto* images = new QButtonGroup(this);
    images->addButton(fromForm_);
    images->addButton(fromTable_);
    table_ = new QLineEdit(this);
    table_->setObjectName("TableFile");
    table_->setAccessibleName("Table of boards");
    table_->setPlaceholderText("x-revolutions,y-acceleration, then a row per board");
    chooseTable_ = new QPushButton("C&hoose\u2026", this);
    chooseTable_->setObjectName("ChooseTableButton");
    auto* tableRow = new QHBoxLayout;
    tableRow->addWidget(fromTable_);
    tableRow->addWidget(table_, 1);
    tableRow->addWidget(chooseTable_);
    auto* imageRows = new QVBoxLayout;
    imageRows->addWidget(fromForm_);
    imageRows->addLayout(tableRow);
    rows->addRow("Image:", imageRows);
    connect(chooseTable_, &QPushButton::clicked, this, &TProductionRunDialog::ChooseTable);
    // One of the two buttons is enough: they exclude each other, so choosing either one toggles
    // fromTable_.
    connect(fromTable_, &QRadioButton::toggled, this, &TProductionRunDialog::UpdateReady);
    connect(table_, &QLineEdit::textChanged, this, &TProductionRunDialog::UpdateReady);

    arming_ = new QComboBox(this);
    arming_->setObjectName("ArmingBox");
    // Each entry carries its TArming value as data, and Arming() casts it back. The entries can be
    // reordered or reworded without touching the code that reads them; the first one is the choice
    // at the start.
    arming_->addItem("When its port comes: a USB serial adapter on each board",
                     static_cast<int>(TArming::Port));
    arming_->addItem("When I press Write the next board: an adapter or programmer that stays",
                     static_cast<int>(TArming::Operator));
    arming_->setAccessibleName("Next board");
    auto* armingLabel = new QLabel("Ne&xt board:", this);
    armingLabel->setBuddy(arming_);
    rows->addRow(armingLabel, arming_);
    // Connected after the entries are added, because adding the first one changes the current
    // index. UpdateReady would then draw controls that are made further down and do not exist yet.
    // Keep this order for new settings: give them their values first, then connect them.
    connect(arming_, &QComboBox::currentIndexChanged, this, &TProductionRunDialog::UpdateReady);

    settle_ = new QSpinBox(this);
    settle_->setObjectName("SettleTime");
    settle_->setRange(0, kMaxSettleMs);
    settle_->setSingleStep(100);
    // Taken from a default TProductionSettings, so that the dialog starts with the run's own
    // default and no second copy of the number has to be kept in step.
    settle_->setValue(static_cast<int>(TProductionSettings().Settle.count()));
    settle_->setSuffix(" ms");
    settle_->setAccessibleName("Settle time");
    settle_->setToolTip("How long a board that has come is left before it is written");
    auto* settleLabel = new QLabel("Settl&e time:", this);
    settleLabel->setBuddy(settle_);

    count_ = new QSpinBox(this);
    count_->setObjectName("Count");
    count_->setRange(0, kMaxCount);
    // A spin box shows this text at its minimum, here 0, in place of the number and the suffix.
    count_->setSpecialValueText("No limit");
    count_->setSuffix(" boards");
    count_->setAccessibleName("Count");
    count_->setToolTip("After how many boards written the run ends");
    auto* countLabel = new QLabel("Co&unt:", this);
    countLabel->setBuddy(count_);
    auto* timing = new QHBoxLayout;
    timing->addWidget(settle_);
    timing->addSpacing(settle_->fontMetrics().averageCharWidth() * 2);
    timing->addWidget(countLabel);
    timing->addWidget(count_);
    timing->addStretch();
    rows->addRow(settleLabel, timing);

    sound_ = new QCheckBox("Beep at each board's e&nd", this);
    sound_->setObjectName("SoundBox");

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    start_ = new QPushButton("&Start", this);
    start_->setObjectName("StartButton");
    stop_ = new QPushButton("S&top", this);
    stop_->setObjectName("StopButton");
    goOn_ = new QPushButton("&Go on with the next board", this);
    goOn_->setObjectName("GoOnButton");
    arm_ = new QPushButton("&Write the next board", this);
    arm_->setObjectName("ArmButton");
    auto* close = new QPushButton("Close", this);
    close->setObjectName("CloseButton");
    for (auto* button : {start_, stop_, arm_, goOn_}) {
        buttons->addWidget(button);
    }
    buttons->addWidget(sound_);
    buttons->addStretch();
    buttons->addWidget(close);
    // Enter in a field starts nothing; each button is pressed by its own key or Space.
    for (auto* button : findChildren<QPushButton*>()) {
        // The loop reaches the push buttons made so far. One created below it would keep a
        // dialog's usual auto-default, and Enter in a field could press it.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(start_, &QPushButton::clicked, this, &TProductionRunDialog::Start);
    connect(stop_, &QPushButton::clicked, this, &TProductionRunDialog::Stop);
    connect(goOn_, &QPushButton::clicked, this, &TProductionRunDialog::Acknowledge);
    connect(arm_, &QPushButton::clicked, this, &TProductionRunDialog::Arm);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    notReady_ = new QLabel(this);
    notReady_->setObjectName("NotReady");
    notReady_->setWordWrap(true);
    layout->addWidget(notReady_);
    status_ = new QLabel(this);
    status_->setObjectName("Status");
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Two lines are kept free, so that a status growing from one line to two does not resize the
    // dialog.
    status_->setMinimumHeight(status_->fontMetrics().lineSpacing() * 2);
    layout->addWidget(status_);

    // The panel an operator sees from across the bench.
    result_ = new QLabel(this);
    result_->setObjectName("Result");
    result_->setAlignment(Qt::AlignCenter);
    // A label does not fill its background by itself; without this the Window colour that
    // DrawResult sets would not show.
    result_->setAutoFillBackground(true);
    QFont large = result_->font();
    large.setPointSize(kResultPointSize);
    large.setBold(true);
    result_->setFont(large);
    // Measured after the large font is set. It is one and a half lines: with a line of 40 pixels,
    // 40 * 3 / 2 = 60.
    result_->setMinimumHeight(result_->fontMetrics().lineSpacing() * 3 / 2);
    layout->addWidget(result_);
    resultLine_ = new QLabel(this);
    resultLine_->setObjectName("ResultLine");
    resultLine_->setWordWrap(true);
    resultLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for a refusal's advice: the dialog keeps its size from board to board.
    resultLine_->setMinimumHeight(resultLine_->fontMetrics().lineSpacing() * kResultLines);
    resultLine_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(resultLine_);

    auto* counters = new QHBoxLayout;
    layout->addLayout(counters);
    written_ = new QLabel(this);
    written_->setObjectName("WrittenCount");
    failed_ = new QLabel(this);
    failed_->setObjectName("FailedCount");
    QFont bold = written_->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    for (QLabel* counter : {written_, failed_}) {
        counter->setFont(bold);
        counters->addWidget(counter);
    }
    counters->addStretch();

    recent_ = new QListWidget(this);
    recent_->setObjectName("RecentBoards");
    recent_->setAccessibleName("The last boards");
    recent_->setMinimumWidth(recent_->fontMetrics().averageCharWidth() * kRecentColumns);
    // The frame and 2 spare pixels count above and below: 5 lines of 16 pixels with a frame of 1
    // make 80 + 6 = 86. Older boards are reached by scrolling.
    recent_->setFixedHeight(recent_->fontMetrics().lineSpacing() * kRecentLines +
                            2 * (recent_->frameWidth() + 2));
    layout->addWidget(recent_);

    logPath_ = new QLabel(this);
    logPath_->setObjectName("LogPath");
    logPath_->setWordWrap(true);
    logPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(logPath_);

    messages_ = new TBoardLog(this);
    layout->addWidget(messages_);
}

void TProductionRunDialog::ChooseTable() {
    const QString file = QFileDialog::getOpenFileName(this, "Table of boards", table_->text(),
                                                      "Tables of boards (*.csv);;All files (*)");
    // Cancel gives an empty path and changes nothing. A chosen file also switches the image's
    // source to the table, so the user does not have to press the radio button as well.
    if (!file.isEmpty()) {
        table_->setText(file);
        fromTable_->setChecked(true);
    }
}

// Tells one reason at a time, in the order fields, port, table: each later test is skipped once
// `why` holds text. For the table it only asks that a file is named; whether it can be read and is
// accepted shows in Rows, at the start.
std::string TProductionRunDialog::NotReady() const {
    std::string why = fields_->NotReady();
    if (why.empty() && !PortComesAndGoes(fields_->Choices().Port.toStdString())) {
        why = "A production run takes a port that comes with each board and goes with it (a "
              "serial port), so that it knows when the next board is on.";
    }
    if (why.empty() && fromTable_->isChecked() && table_->text().trimmed().isEmpty()) {
        why = "Choose the table of boards, or take the form's settings for every board.";
    }
    return why;
}

// Takes no arguments, so signals carrying an index, a text or a flag can all be connected to it.
// Draw reads the controls afresh anyway.
void TProductionRunDialog::UpdateReady() {
    Draw();
}

void TProductionRunDialog::ShowInFront() {
    // Looks for ports plugged in since the dialog was last in front. During a run the fields are
    // locked, so their list is left as it is too.
    if (!Running()) {
        fields_->RefreshPorts();
    }
    show();
    raise();
    activateWindow();
    if (start_->isEnabled()) {
        start_->setFocus(Qt::OtherFocusReason);
    }
}

bool TProductionRunDialog::Running() const {
    // run_ stays set after the end, so its presence alone does not mean a run is going on; the
    // phase decides.
    return run_ && run_->View().Phase != TRunPhase::Ended;
}

// Gives the images to write, or nothing when the run must not start. Each way out with nothing has
// a message before it, so Start just returns without one of its own.
std::optional<std::vector<TBoardRow>> TProductionRunDialog::Rows() {
    if (fromForm_->isChecked()) {
        // The button's clamps and marks on the form; none after its own message.
        const std::optional<TConfigImage> image = form_.Take();
        if (!image) {
            return std::nullopt;
        }
        // A single row, numbered 1. Start passes `repeat` as true along with it, so that this
        // image serves each board and not just the first.
        return std::vector<TBoardRow>{{1, *image}};
    }
    const QString path = table_->text().trimmed();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(this, windowTitle(),
                             "The table of boards " + path +
                                 " cannot be read: " + file.errorString());
        return std::nullopt;
    }
    const QByteArray table = file.readAll();
    // The callback below fills this while the table is read, so that one message can list all the
    // clamped entries. If the reading throws, the lines gathered so far are dropped and only the
    // refusal is shown.
    QStringList clamps;
    try {
        std::vector<TBoardRow> rows =
            ReadBoardRows(table.toStdString(), form_.Settings(),
                          [&clamps](std::size_t row, const TClampedEntry& clamped) {
                              clamps
                                  << FromUtf8("Row " + std::to_string(row) + ": " + clamped.Axis +
                                              " " + clamped.Quantity + " " + clamped.Entered +
                                              " is taken as " + clamped.Used + ".");
                          });
        if (!clamps.isEmpty()) {
            QMessageBox::information(this, windowTitle(),
                                     "Entries of the table beyond their limits are taken as "
                                     "their limits, as the form takes them:\n" +
                                         clamps.join('\n'));
        }
        return rows;
    } catch (const Exception& refused) {
        QMessageBox::warning(this, windowTitle(),
                             "The table of boards is refused, so no board is written: " +
                                 FromUtf8(ShownErrorText(refused.Message())));
    }
    return std::nullopt;
}

void TProductionRunDialog::Start() {
    // Checked here as well as by the button's state, since the code below depends on it: an empty
    // NotReady means that Avrdude() holds a path, which is dereferenced without another test.
    if (Running() || !NotReady().empty()) {
        return;
    }
    std::optional<std::vector<TBoardRow>> rows = Rows();
    if (!rows) {
        return;
    }
    // What can be refused comes before run_ is replaced. A refused start therefore leaves the
    // previous run's counts and boards on show, and saves no choices.
    try {
        const TBoardConnection connection = fields_->Connection();
        const std::string avrdude = PathText(*fields_->Avrdude());
        setup_ = {connection, ResolveConnection(*fields_->Avrdude(), connection),
                  TBoardTrust{false, TFrontEnd::Window, std::nullopt},
                  TBoardRunSettings{avrdude, std::nullopt}};
        log_ = RunLogPath(std::nullopt, LocalTimeOf(TimeNow()));
    } catch (const Exception& refused) {
        QMessageBox::warning(this, windowTitle(), FromUtf8(ShownErrorText(refused.Message())));
        return;
    }
    // Saves the port as the field has it, not the fixed link put into setup_ below, so the next
    // session shows the name the user picked.
    SaveBoardChoices(fields_->Choices());
    // A port picked by the name the system gave the board is watched at its fixed place, which
    // the next board's port takes whatever name it gets.
    const std::string fixed = SerialPortPathLink(setup_.Connection.Port);
    // With no fixed link the port's own name is watched. Suppose one board comes as ttyUSB0 and
    // the next as ttyUSB1: the link leads to both, the name only to the first. setup_ gets the
    // same port, so the watching in Step and the writing cannot differ.
    port_ = fixed.empty() ? setup_.Connection.Port : fixed;
    setup_.Connection.Port = port_;
    // 0, shown as No limit, becomes an empty count; 25 becomes a count of 25.
    const std::optional<int> count =
        count_->value() > 0 ? std::optional<int>(count_->value()) : std::nullopt;
    const bool repeat = fromForm_->isChecked();
    // Replaces the previous run together with its counts and recent boards. The settings are
    // copied in here, which is why Draw locks their controls until the run ends.
    run_.emplace(TProductionSettings{port_, std::chrono::milliseconds(settle_->value()), count,
                                     true, PathText(log_), Arming()},
                 std::move(*rows), repeat);
    messages_->Clear();
    poll_.start();
    // Takes the first step at once instead of waiting for the first tick. It also draws the new
    // state, which the choice of focus on the next line depends on.
    Step();
    (arm_->isEnabled() ? arm_ : stop_)->setFocus(Qt::OtherFocusReason);
}

// Called by the timer, by Start and by Arm. Each call takes one step from run_ and carries it out,
// so an extra call between two ticks only moves the run on sooner.
void TProductionRunDialog::Step() {
    if (!run_ || board_) {
        return; // a board is being written: its end goes on
    }
    // Next is told the time and whether the port is there, and answers with what to do now. The
    // steps that wait need no action here, as the next tick asks again.
    const TRunStep step = run_->Next(SteadyNow(), PortExists(port_));
    switch (step.Kind) {
    case TRunStep::TKind::Wait:
    case TRunStep::TKind::AskSignature: // the dialog's runs arm by the port
        break;
    case TRunStep::TKind::Probe:
        // A probe only hands its answer back to run_; nothing is written in this step, and a later
        // call of Next decides what follows.
        run_->Probed(PortRefusedForNow(port_), SteadyNow());
        break;
    case TRunStep::TKind::Write:
        WriteBoard(step);
        break;
    case TRunStep::TKind::End:
        // Only the timer stops. run_ is kept, so that Draw can still show how the run ended.
        poll_.stop();
        break;
    }
    Draw();
}

// Starts the write and returns at once; the end arrives later through BoardFinished. Until then
// board_ is set, which makes Step return early, so two boards are never written at the same time.
void TProductionRunDialog::WriteBoard(const TRunStep& step) {
    messages_->Clear();
    // The step, the setup and the log's path are copied into the lambda, so the thread does not
    // share them with the dialog. record_ and logFailure_ are members that it writes through
    // `this`: the dialog must leave them alone until board_ has been reset.
    board_ = std::make_unique<TBoardRun>(
        setup_.Connection, [this, step, setup = setup_, log = log_](TBoardRunWatch& watch) {
            record_ = WriteRunBoard(setup, step.Sequence, step.Image, watch,
                                    [&watch] { return watch.Cancelled(); });
            // Runs on the same thread straight after the write, so the attempt to log this board
            // comes before the next board can start. The result is kept for BoardEnded.
            logFailure_ = AppendRunLog(log, record_);
        });
    connect(board_.get(), &TBoardRun::Messages, messages_, &TBoardLog::Add);
    connect(board_.get(), &TBoardRun::Finished, this, &TProductionRunDialog::BoardFinished);
}

void TProductionRunDialog::BoardFinished() {
    if (!board_) {
        return; // stopped and waited for already
    }
    board_.reset(); // its thread has ended: what it made is ours to read
    // Told in the same call that drops board_, before the event loop can run another tick. A tick
    // in between would ask for the next step while run_ still counted this board as being written.
    run_->BoardEnded(record_, logFailure_);
    if (sound_->isChecked()) {
        QApplication::beep();
    }
    // Has to come before the tests below, as it decides which buttons are shown and enabled. The
    // focus then goes to the button the operator needs next, so that Space is enough: Go on, Write
    // the next board, or Start once the run is over.
    Draw();
    if (goOn_->isVisible() && goOn_->isEnabled()) {
        goOn_->setFocus(Qt::OtherFocusReason);
    } else if (arm_->isVisible() && arm_->isEnabled()) {
        arm_->setFocus(Qt::OtherFocusReason);
    } else if (!Running() && start_->isEnabled()) {
        start_->setFocus(Qt::OtherFocusReason);
    }
}

void TProductionRunDialog::Stop() {
    if (!run_) {
        return;
    }
    // run_ is told first, so it already knows of the stop when the cancelled board's end is
    // reported. The board is only asked to stop here; its end still comes through BoardFinished.
    run_->Stop();
    if (board_) {
        board_->Cancel();
    }
    Draw();
    // With no board being written the run may be over already, and Start can then take the focus.
    // Otherwise BoardFinished sees to it.
    if (!Running() && start_->isEnabled()) {
        start_->setFocus(Qt::OtherFocusReason);
    }
}

void TProductionRunDialog::Acknowledge() {
    if (!run_) {
        return;
    }
    run_->Acknowledge();
    // Only draws: the timer is still running, and its next tick takes the step that follows.
    Draw();
    (arm_->isEnabled() ? arm_ : stop_)->setFocus(Qt::OtherFocusReason);
}

void TProductionRunDialog::Arm() {
    if (!run_) {
        return;
    }
    // After a board that failed, the press goes on with the next board it puts on.
    run_->Acknowledge();
    run_->Arm();
    // Steps now and not at the next tick, so the operator sees at once that the press was taken.
    // Step draws as well, so no separate call is needed.
    Step();
    stop_->setFocus(Qt::OtherFocusReason);
}

TArming TProductionRunDialog::Arming() const {
    return static_cast<TArming>(arming_->currentData().toInt());
}

// Escape, the Close button and the window's close box all end up here, because QDialog turns a
// close event into reject(). The question below thus covers each way of closing the dialog by
// hand.
void TProductionRunDialog::reject() {
    if (Running()) {
        const TDialogQuestion question{
            "A production run is going on at " + port_ +
                ". Stop it? A board being written gets a write's stop: nothing is written when "
                "it is stopped before its write, and a write that has begun is let finish and "
                "checked first.",
            "Stop the run", "Keep it running"};
        // The question runs an event loop of its own, so ticks and the ends of boards are still
        // handled while it is open.
        if (Ask(*this, question)) {
            Stop(); // the dialog stays to show what the stop left the board with
        }
        // The dialog stays open after either answer. After a Yes, it can be closed without a
        // question once the run has ended.
        return;
    }
    QDialog::reject();
}

// Asked by the main window before it closes: true lets the program end, false keeps it open.
// Unlike reject(), a Yes here waits for the board's write to end.
bool TProductionRunDialog::AskToLeave() {
    if (!Running()) {
        return true;
    }
    const TDialogQuestion question{"A production run is going on at " + port_ +
                                       ". Leaving stops it; a board being written gets a write's "
                                       "stop first.",
                                   "Stop the run and leave", "Keep it running"};
    if (!Ask(*this, question)) {
        return false;
    }
    // Asks the run and its board to stop, without waiting. The reset that follows does the
    // waiting, since the program may end as soon as this returns true.
    Stop();
    board_.reset(); // cancels the board's write and waits for its end
    return true;
}

void TProductionRunDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Done after the base class has handled the event, as the note's height depends on the width
    // it has in the shown dialog.
    fields_->FitNote();
}

// Works everything out anew from the fields and run_, and keeps nothing between calls, so it may
// be called at any moment and any number of times. It changes the settings' enabled state but not
// their values, so no change signal leads back to UpdateReady and round again.
void TProductionRunDialog::Draw() {
    const bool running = Running();
    fields_->SetEditable(!running);
    for (QWidget* setting :
         std::initializer_list<QWidget*>{fromForm_, fromTable_, arming_, count_}) {
        setting->setEnabled(!running);
    }
    settle_->setEnabled(!running && Arming() == TArming::Port); // a port that stays has settled
    // Where the port stays, Write the next board also goes on after a board that failed.
    arm_->setVisible(Arming() == TArming::Operator);
    goOn_->setVisible(Arming() == TArming::Port);
    // The path can be typed only while the table is the chosen source. Choose stays on for both
    // sources, because picking a file selects the table by itself.
    table_->setEnabled(!running && fromTable_->isChecked());
    chooseTable_->setEnabled(!running);
    // During a run no reason is worked out, which leaves the text empty and its label hidden.
    const std::string notReady = running ? std::string() : NotReady();
    start_->setEnabled(!running && notReady.empty());
    notReady_->setText(FromUtf8(notReady));
    notReady_->setVisible(!notReady.empty());
    // Holds until the dialog's first successful start. Afterwards run_ is set, and an ended run's
    // results stay in view while the fields are edited for the next one.
    if (!run_) {
        stop_->setEnabled(false);
        goOn_->setEnabled(false);
        arm_->setEnabled(false);
        status_->setText(Arming() == TArming::Port
                             ? "Start, then plug in the first board: each board is written once "
                               "it has come, and the next once it has been unplugged."
                             : "Start, put the first board on, then press Write the next board: "
                               "each board is written once for each press.");
        result_->setText("NO BOARD YET");
        result_->setPalette(palette());
        resultLine_->clear();
        written_->setText("Written: 0");
        failed_->setText("Failed: 0");
        recent_->clear();
        logPath_->setText("Each board goes into a log of the run, named at its start.");
        return;
    }
    const TProductionView& view = run_->View();
    // Once a stop has been asked the button goes off, even though the run may continue until its
    // current board has ended.
    stop_->setEnabled(running && view.CanStop && !run_->StopAsked());
    goOn_->setEnabled(view.CanAcknowledge);
    // Also on when only an acknowledgement is due, because Arm() gives that before it arms. When
    // boards are awaited by their port, this button is hidden and Go on does that part.
    arm_->setEnabled(view.CanArm || view.CanAcknowledge);
    QString status = FromUtf8(view.Status);
    if (!view.EndMessage.empty()) {
        status += '\n' + FromUtf8(view.EndMessage);
    }
    status_->setText(status);
    status_->setAccessibleName(status);
    DrawResult(view);
    written_->setText("Written: " + QString::number(view.Written));
    failed_->setText("Failed: " + QString::number(view.Failed));
    // Rebuilt from the view at each call, so a record never appears twice, and the list follows
    // the view's order with the newest board on top.
    recent_->clear();
    for (const TRunRecord& record : view.Recent) {
        recent_->addItem(FromUtf8(BoardLine(record)));
    }
    logPath_->setText("Log: " + FromUtf8(PathText(log_)));
}

void TProductionRunDialog::DrawResult(const TProductionView& view) {
    // Starts from the dialog's own palette, so the last board's colours disappear in the two
    // branches that set none.
    QPalette colours = palette();
    // A board on the port now is not the last one: its panel says it is being written, so that
    // no one takes the last board's word for it and unplugs it.
    if (view.Phase == TRunPhase::Settling || view.Phase == TRunPhase::Writing) {
        result_->setText("WRITING");
        resultLine_->clear(); // the status above says which board
    } else if (view.Recent.empty()) {
        result_->setText("NO BOARD YET");
        resultLine_->clear();
    } else {
        // The front of the list is the latest board, and the panel shows that one alone. Reading
        // it is sound here because the branch above has dealt with an empty list.
        const TRunRecord& last = view.Recent.front();
        const TResultLook look = LookOf(last.Result);
        result_->setText(look.Word);
        colours.setColor(QPalette::Window, look.Background);
        colours.setColor(QPalette::WindowText, look.Text);
        resultLine_->setText(FromUtf8(BoardLine(last)));
    }
    // Set on each path, after the branches, so that the word and its colours always change
    // together.
    result_->setPalette(colours);
    result_->setAccessibleName(result_->text());
    resultLine_->setAccessibleName(resultLine_->text());
}

} // namespace vardel
