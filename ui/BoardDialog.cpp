#include "BoardDialog.h"

#include "BoardChoices.h"
#include "board/AvrdudeCommand.h"
#include "board/AvrdudeListing.h"
#include "board/BoardConnection.h"
#include "board/BoardError.h"
#include "platform/ApplicationText.h"
#include "platform/PathText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace vardel {
namespace {

constexpr auto kTrustText = "The boot &loader writes EEPROM";
// The window has no command line: another avrdude is named in its environment.
constexpr int kProgressSteps = 100;
constexpr int kResultLines = 11;
constexpr int kLogLines = 12;
constexpr int kTextColumns = 72;

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

// What a screen reader calls a control: its label's text without the access key's mark.
QString SpokenName(const QString& label) {
    QString name = label;
    name.remove('&');
    name.remove(QRegularExpression(":$"));
    return name;
}

// "arduino — Arduino for bootloader using STK500 v1 protocol", with the id as the entry's data.
void AddEntries(QComboBox& list, const std::vector<TAvrdudeEntry>& entries) {
    for (const auto& entry : entries) {
        list.addItem(FromUtf8(entry.Id + " \u2014 " + entry.Description), FromUtf8(entry.Id));
    }
}

// A read-only text that can be selected and copied, by mouse and keyboard, sized for `lines`. Its
// font is of fixed pitch: what the board holds and avrdude's progress bars are written in columns.
QPlainTextEdit* MakeReadOnlyText(QWidget& parent, const QString& name, int lines) {
    auto* text = new QPlainTextEdit(&parent);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setReadOnly(true);
    text->setTabChangesFocus(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setAccessibleName(name);
    const QFontMetrics metrics(text->font());
    text->setMinimumWidth(metrics.averageCharWidth() * kTextColumns);
    text->setFixedHeight(metrics.lineSpacing() * lines + 2 * (text->frameWidth() + 4));
    return text;
}

} // namespace

TBoardDialog::TBoardDialog(TImageSource image, TPortSource ports, QWidget* parent)
    : QDialog(parent)
    , image_(std::move(image))
    , ports_(std::move(ports)) {
    setWindowTitle("Board");
    MakeControls();
    ReadAvrdude();
    ChooseAgain(LoadBoardChoices());
    UpdateButtons();
}

TBoardDialog::~TBoardDialog() = default;

void TBoardDialog::MakeControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* choices = new QFormLayout;
    layout->addLayout(choices);
    const auto addRow = [this, choices](const QString& label, QWidget* field, QLayout* row) {
        auto* caption = new QLabel(label, this);
        caption->setBuddy(field);
        field->setAccessibleName(SpokenName(label));
        choices->addRow(caption, row);
    };
    const auto inRow = [](QWidget* field) {
        auto* row = new QHBoxLayout;
        row->addWidget(field, 1);
        return row;
    };

    programmers_ = new QComboBox(this);
    programmers_->setObjectName("ProgrammerList");
    addRow("&Programmer:", programmers_, inRow(programmers_));

    port_ = new QComboBox(this);
    port_->setObjectName("PortBox");
    port_->setEditable(true);
    port_->setInsertPolicy(QComboBox::NoInsert);
    auto* portRow = inRow(port_);
    auto* refresh = new QPushButton("Re&fresh", this);
    refresh->setObjectName("RefreshButton");
    refresh->setAutoDefault(false);
    portRow->addWidget(refresh);
    addRow("P&ort:", port_, portRow);
    connect(refresh, &QPushButton::clicked, this, &TBoardDialog::RefreshPorts);
    noPortNote_ = new QLabel(FromUtf8(NoSerialPortAdvice()), this);
    noPortNote_->setObjectName("NoPortNote");
    noPortNote_->setWordWrap(true);
    choices->addRow(QString(), noPortNote_);

    parts_ = new QComboBox(this);
    parts_->setObjectName("PartList");
    parts_->setPlaceholderText("(choose the controller's chip)");
    addRow("P&art:", parts_, inRow(parts_));
    connect(parts_, &QComboBox::currentIndexChanged, this, &TBoardDialog::UpdateButtons);

    baud_ = new QComboBox(this);
    baud_->setObjectName("BaudBox");
    baud_->setEditable(true);
    baud_->setInsertPolicy(QComboBox::NoInsert);
    baud_->addItems({"", "19200", "57600", "115200"});
    addRow("&Baud rate:", baud_, inRow(baud_));
    // An editable list keeps Enter to itself: in the port and the baud rate it presses the default
    // button, as in the other fields.
    for (const QComboBox* field : {port_, baud_}) {
        connect(field->lineEdit(), &QLineEdit::returnPressed, this, [this] {
            QPushButton* pressed = write_->isDefault() ? write_ : read_;
            if (pressed->isEnabled()) {
                pressed->click();
            }
        });
    }

    trust_ = new QCheckBox(kTrustText, this);
    trust_->setObjectName("TrustCheck");
    trust_->setAccessibleName(SpokenName(kTrustText));
    choices->addRow(QString(), trust_);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    write_ = new QPushButton("&Write to board", this);
    write_->setObjectName("WriteButton");
    read_ = new QPushButton("&Read board", this);
    read_->setObjectName("ReadButton");
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("CancelButton");
    cancel_->setAutoDefault(false);
    auto* close = new QPushButton("Close", this);
    close->setObjectName("CloseButton");
    close->setAutoDefault(false);
    for (auto* button : {write_, read_, cancel_}) {
        buttons->addWidget(button);
    }
    buttons->addStretch();
    buttons->addWidget(close);
    connect(write_, &QPushButton::clicked, this, [this] { Start(TBoardAction::Write); });
    connect(read_, &QPushButton::clicked, this, [this] { Start(TBoardAction::Read); });
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (run_) {
            run_->Cancel();
        }
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    progress_ = new QProgressBar(this);
    progress_->setObjectName("Progress");
    progress_->setRange(0, kProgressSteps);
    progress_->setValue(0);
    progress_->setAccessibleName("Progress");
    layout->addWidget(progress_);

    result_ = MakeReadOnlyText(*this, "Result", kResultLines);
    result_->setObjectName("Result");
    layout->addWidget(result_);

    auto* showLog = new QCheckBox("Show avrdude's &messages", this);
    showLog->setObjectName("MessagesToggle");
    showLog->setAccessibleName(SpokenName(showLog->text()));
    layout->addWidget(showLog);
    log_ = MakeReadOnlyText(*this, "avrdude's messages", kLogLines);
    log_->setObjectName("MessagesLog");
    log_->setVisible(false);
    layout->addWidget(log_);
    connect(showLog, &QCheckBox::toggled, log_, &QWidget::setVisible);
}

void TBoardDialog::ReadAvrdude() {
    try {
        const auto found = FindAvrdude(std::nullopt, TFrontEnd::Window);
        const TAvrdudeLists lists = ReadAvrdudeLists(found);
        AddEntries(*programmers_, lists.Programmers);
        AddEntries(*parts_, lists.Parts);
        avrdude_ = found;
    } catch (const Exception& error) {
        avrdudeProblem_ = FromUtf8(ShownErrorText(error.Message()));
        ShowResult(avrdudeProblem_);
    }
    parts_->setCurrentIndex(-1);
}

void TBoardDialog::ChooseAgain(const TBoardChoices& choices) {
    if (const int programmer = programmers_->findData(choices.Programmer); programmer >= 0) {
        programmers_->setCurrentIndex(programmer);
    }
    parts_->setCurrentIndex(parts_->findData(choices.Part));
    port_->setEditText(choices.Port);
    baud_->setEditText(choices.Baud);
    trust_->setChecked(choices.BootLoaderWritesEeprom);
}

TBoardChoices TBoardDialog::Choices() const {
    return {programmers_->currentData().toString(), PortChosen(), parts_->currentData().toString(),
            baud_->currentText().trimmed(), trust_->isChecked()};
}

void TBoardDialog::RefreshPorts() {
    const QString chosen = PortChosen();
    port_->clear();
    for (const auto& port : ports_()) {
        const QString name = FromUtf8(port.Name);
        port_->addItem(
            port.Description.empty() ? name : name + " \u2014 " + FromUtf8(port.Description), name);
    }
    noPortNote_->setVisible(port_->count() == 0);
    if (const int found = port_->findData(chosen); found >= 0) {
        port_->setCurrentIndex(found);
    } else {
        port_->setEditText(chosen);
    }
}

QString TBoardDialog::PortChosen() const {
    // A port picked from the list is its name; any other text is a port typed in.
    const int picked = port_->findText(port_->currentText(), Qt::MatchExactly);
    return picked >= 0 ? port_->itemData(picked).toString() : port_->currentText().trimmed();
}

void TBoardDialog::Open(TBoardAction action) {
    write_->setDefault(action == TBoardAction::Write);
    read_->setDefault(action == TBoardAction::Read);
    if (!Running()) {
        RefreshPorts();
    }
    show();
    raise();
    activateWindow();
}

void TBoardDialog::StopRun() {
    if (run_) {
        run_->Cancel();
        run_.reset();
    }
    UpdateButtons();
}

void TBoardDialog::Start(TBoardAction action) {
    if (Running() || !avrdude_) {
        return;
    }
    TBoardConnection connection;
    TBoardTask task;
    TBoardTrust trust;
    try {
        const TBoardChoices choices = Choices();
        connection = {choices.Programmer.toStdString(), choices.Port.toStdString(),
                      choices.Part.toStdString(), BaudRateFromText(choices.Baud.toStdString())};
        CheckConnection(connection);
        if (action == TBoardAction::Write) {
            const std::optional<TConfigImage> image = image_();
            if (!image) {
                return;
            }
            task = WriteTask(*image);
        }
        trust = {choices.BootLoaderWritesEeprom, TFrontEnd::Window, std::nullopt};
        SaveBoardChoices(choices);
    } catch (const Exception& refused) {
        ShowResult(FromUtf8(ShownErrorText(refused.Message())));
        return;
    }
    runWrites_ = task.Kind != TBoardTask::TKind::Read;
    backupKept_.clear();
    log_->clear();
    progress_->setValue(0);
    const QString running = runWrites_ ? "Writing the board \u2026" : "Reading the board \u2026";
    ShowResult(running);
    const QString port = FromUtf8(connection.Port);
    run_ = std::make_unique<TBoardRun>(std::move(connection), std::move(task), trust,
                                       TBoardRunSettings{PathText(*avrdude_), std::nullopt});
    connect(run_.get(), &TBoardRun::Messages, this, [this](const QString& piece) {
        log_->moveCursor(QTextCursor::End);
        log_->insertPlainText(piece);
    });
    // Progress means the board has answered: a note that it is awaited no longer holds.
    connect(run_.get(), &TBoardRun::Progress, this, [this, running](double done) {
        progress_->setValue(static_cast<int>(std::lround(done * kProgressSteps)));
        if (result_->toPlainText() != running) {
            ShowResult(running);
        }
    });
    connect(run_.get(), &TBoardRun::Waiting, this, [this, port] {
        ShowResult(QString("Waiting for the board on %1 (giving up after %2 s) \u2026")
                       .arg(port)
                       .arg(kAnswerTimeout.count()));
    });
    connect(run_.get(), &TBoardRun::BackupKept, this,
            [this](const QString& path) { backupKept_ = path; });
    connect(run_.get(), &TBoardRun::Finished, this, &TBoardDialog::OnFinished);
    UpdateButtons();
}

void TBoardDialog::OnFinished(bool succeeded, const QString& text) {
    if (!run_) {
        return; // stopped and waited for already
    }
    run_.reset();
    QString shown = succeeded ? (runWrites_ ? "The board now holds\n" : "The board holds\n") + text
                              : text + "\n";
    if (!backupKept_.isEmpty()) {
        shown += "What it held before is kept in " + backupKept_;
    }
    if (succeeded) {
        progress_->setValue(kProgressSteps);
    }
    ShowResult(shown.trimmed());
    UpdateButtons();
}

void TBoardDialog::ShowResult(const QString& text) {
    result_->setPlainText(text);
    // Screen readers announce the change of the description.
    result_->setAccessibleDescription(text);
}

void TBoardDialog::UpdateButtons() {
    const bool ready = avrdude_ && parts_->currentIndex() >= 0 && !Running();
    write_->setEnabled(ready);
    read_->setEnabled(ready);
    cancel_->setEnabled(Running());
}

} // namespace vardel
