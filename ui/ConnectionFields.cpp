/*
 * Builds the form rows for the programmer, port, part and baud rate, and turns what they hold into
 * a connection for avrdude. The constructor makes the controls, fills two of the lists from
 * avrdude, puts the saved choices back and connects the change signals last. It does not look for
 * ports: that list stays empty until RefreshPorts is called. Choices reads the controls as text
 * and Connection converts that text. NotReady tries the same conversion to find out why a run
 * could not start.
 */
#include "ConnectionFields.h"

#include "BoardText.h"
#include "board/AvrdudeListing.h"
#include "board/BoardError.h"
#include "board/BoardRunner.h"
#include "board/BoardSetup.h"
#include "platform/ApplicationText.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <utility>

namespace vardel {
namespace {

constexpr int kFieldCharacters = 26;

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

// "arduino — Arduino for bootloader using STK500 v1 protocol", with the id as the entry's data.
void AddEntries(QComboBox& list, const std::vector<TAvrdudeEntry>& entries) {
    for (const auto& entry : entries) {
        list.addItem(FromUtf8(entry.Id + " \u2014 " + entry.Description), FromUtf8(entry.Id));
    }
}

// A list as wide as its field, whose drop-down is as wide as its longest entry.
void FitEntries(QComboBox& list) {
    // With this policy the width comes from the minimum length and not from the entries, so a long
    // description cannot widen the dialog.
    list.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list.setMinimumContentsLength(kFieldCharacters);
}

// Call it after the list is filled: the width is measured from the entries there at the time. The
// scroll bar's width is added so that it does not cover the end of the longest one.
void WidenDropDown(QComboBox& list) {
    list.view()->setMinimumWidth(list.view()->sizeHintForColumn(0) +
                                 list.style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8);
}

} // namespace

TConnectionFields::TConnectionFields(QWidget& owner, QFormLayout& rows, TPortSource ports)
    : QObject(&owner)
    , ports_(std::move(ports)) {
    const auto addRow = [&owner, &rows](const QString& label, QWidget* field, QLayout* row) {
        auto* caption = new QLabel(label, &owner);
        // The form layout sets a buddy by itself only for a label given as text with a widget
        // beside it. Here the row is a layout, so without this line the label's access key would
        // lead nowhere.
        caption->setBuddy(field);
        field->setAccessibleName(SpokenName(label));
        rows.addRow(caption, row);
    };
    const auto inRow = [](QWidget* field) {
        auto* row = new QHBoxLayout;
        row->addWidget(field, 1);
        return row;
    };

    programmers_ = new QComboBox(&owner);
    programmers_->setObjectName("ProgrammerList");
    FitEntries(*programmers_);
    addRow("&Programmer:", programmers_, inRow(programmers_));

    port_ = new QComboBox(&owner);
    port_->setObjectName("PortBox");
    port_->setEditable(true);
    // Enter must not add the typed text to the list: PortChosen would then take it for a listed
    // port and return its missing data, an empty name.
    port_->setInsertPolicy(QComboBox::NoInsert);
    FitEntries(*port_);
    auto* portRow = inRow(port_);
    refresh_ = new QPushButton("Re&fresh", &owner);
    refresh_->setObjectName("RefreshButton");
    portRow->addWidget(refresh_);
    addRow("P&ort:", port_, portRow);
    connect(refresh_, &QPushButton::clicked, this, &TConnectionFields::RefreshPorts);
    noPortNote_ = new QLabel(FromUtf8(NoSerialPortAdvice()), &owner);
    noPortNote_->setObjectName("NoPortNote");
    noPortNote_->setWordWrap(true);
    KeepPlaceWhenHidden(*noPortNote_);
    rows.addRow(QString(), noPortNote_);

    parts_ = new QComboBox(&owner);
    parts_->setObjectName("PartList");
    parts_->setPlaceholderText(kNoPartChosen);
    FitEntries(*parts_);
    addRow("P&art:", parts_, inRow(parts_));

    baud_ = new QComboBox(&owner);
    baud_->setObjectName("BaudBox");
    baud_->setEditable(true);
    baud_->setInsertPolicy(QComboBox::NoInsert);
    baud_->addItems({"", "19200", "57600", "115200"});
    baud_->lineEdit()->setPlaceholderText(kProgrammersOwnBaud);
    FitEntries(*baud_);
    addRow("&Baud rate:", baud_, inRow(baud_));

    // The lists must be filled before the saved choices are looked up in them. The signals are
    // connected after both, so none of this sends Edited.
    ReadAvrdude();
    ChooseAgain(LoadBoardChoices());
    for (QComboBox* field : {programmers_, parts_}) {
        connect(field, &QComboBox::currentIndexChanged, this, &TConnectionFields::Edited);
    }
    // In an editable box this signal follows typing as well as picking; the index signal would
    // miss typed text.
    for (QComboBox* field : {port_, baud_}) {
        connect(field, &QComboBox::editTextChanged, this, &TConnectionFields::Edited);
    }
}

void TConnectionFields::ReadAvrdude() {
    try {
        const auto found = FindAvrdude(std::nullopt, TFrontEnd::Window);
        const TAvrdudeLists lists = ReadAvrdudeLists(found);
        AddEntries(*programmers_, lists.Programmers);
        AddEntries(*parts_, UsualPartsFirst(lists.Parts));
        WidenDropDown(*programmers_);
        WidenDropDown(*parts_);
        // Set last, so that it holds a path only when both lists were read. Otherwise NotReady
        // answers with avrdudeProblem_.
        avrdude_ = found;
    } catch (const Exception& error) {
        avrdudeProblem_ = ShownErrorText(error.Message());
    }
    // Leaves no part selected, whether the reading worked or not: a part is never chosen on the
    // user's behalf, and NotReady takes an index below 0 as no choice.
    parts_->setCurrentIndex(-1);
}

void TConnectionFields::ChooseAgain(const TBoardChoices& choices) {
    // A saved programmer that is not in the list leaves the current one selected. A saved part
    // that is not there gives -1 below, so no part is selected.
    if (const int programmer = programmers_->findData(choices.Programmer); programmer >= 0) {
        programmers_->setCurrentIndex(programmer);
    }
    parts_->setCurrentIndex(parts_->findData(choices.Part));
    port_->setEditText(choices.Port);
    baud_->setEditText(choices.Baud);
}

// Tells only the first obstacle: no avrdude, then no part, then what Connection or CheckConnection
// throws.
std::string TConnectionFields::NotReady() const {
    if (!avrdude_) {
        return avrdudeProblem_;
    }
    if (parts_->currentIndex() < 0) {
        return kChooseThePart;
    }
    try {
        CheckConnection(Connection());
    } catch (const Exception& refused) {
        return ShownErrorText(refused.Message());
    }
    return {};
}

TBoardChoices TConnectionFields::Choices() const {
    // Programmer and part are the ids kept as the entries' data, not the text shown; with no part
    // selected its id is an empty string.
    return {programmers_->currentData().toString(), PortChosen(), parts_->currentData().toString(),
            baud_->currentText().trimmed()};
}

TBoardConnection TConnectionFields::Connection() const {
    const TBoardChoices choices = Choices();
    return {choices.Programmer.toStdString(), choices.Port.toStdString(),
            choices.Part.toStdString(), BaudRateFromText(choices.Baud.toStdString())};
}

void TConnectionFields::RefreshPorts() {
    // Read before clear(), which empties the edit text along with the list.
    const QString chosen = PortChosen();
    const TPortChoice found = PortChoice(ports_());
    port_->clear();
    for (const auto& port : found.Ports) {
        const QString name = FromUtf8(port.Name);
        port_->addItem(
            port.Description.empty() ? name : name + " \u2014 " + FromUtf8(port.Description), name);
    }
    WidenDropDown(*port_);
    noPortNote_->setVisible(port_->count() == 0);
    // The port kept stays chosen; with none kept, the one the list offers.
    const QString wanted = chosen.isEmpty() && found.Chosen ? FromUtf8(*found.Chosen) : chosen;
    if (const int index = port_->findData(wanted); index >= 0) {
        port_->setCurrentIndex(index);
    } else {
        // A port that is no longer listed stays as typed text, so unplugging an adapter does not
        // lose the choice.
        port_->setEditText(wanted);
    }
}

QString TConnectionFields::PortChosen() const {
    // A port picked from the list is its name; any other text is a port typed in.
    const int picked = port_->findText(port_->currentText(), Qt::MatchExactly);
    return picked >= 0 ? port_->itemData(picked).toString() : port_->currentText().trimmed();
}

void TConnectionFields::SetEditable(bool editable) {
    for (QWidget* choice :
         std::initializer_list<QWidget*>{programmers_, port_, refresh_, parts_, baud_}) {
        choice->setEnabled(editable);
    }
}

void TConnectionFields::FitNote() {
    // Works from the width the layout has given the label by now; an earlier call would count the
    // lines for another width.
    noPortNote_->setMinimumHeight(noPortNote_->heightForWidth(noPortNote_->width()));
}

} // namespace vardel
