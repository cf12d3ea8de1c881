/*
 * Joins the form's controls, found by name, to the generate command, the board's image and the
 * settings' texts. Button1Click works on Memo1's line buffer, while BoardImage and PreviewImage
 * fill one of their own, so the memo keeps its lines. Errors in Button1Click and BoardImage go to
 * the exception handler; PreviewImage and SettingTexts let theirs reach the caller.
 */
#include "Unit1.h"

#include "TComboBox.h"
#include "TEdit.h"
#include "config/ControlNames.h"
#include "config/GenerateCommand.h"
#include "config/HexReader.h"
#include "platform/Strings.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace vardel {

namespace {

// The form's control of that name and kind.
template <class Control> Control& Child(const QWidget& form, std::string_view name) {
    auto* control = form.findChild<Control*>(
        QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())),
        Qt::FindDirectChildrenOnly);
    // Also null when the name belongs to a control of another type.
    if (control == nullptr) {
        throw std::logic_error("the form has no control " + std::string(name));
    }
    return *control;
}

} // namespace

TForm1::TForm1(IExceptionHandler& exceptionHandler, QWidget* parent)
    : QWidget(parent)
    , exceptionHandler_(exceptionHandler) {
    // Creates the controls, so it must come before the connections and the searches for children
    // below.
    setupUi(this);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    settled_.setSingleShot(true);
    settled_.setInterval(0);
    connect(&settled_, &QTimer::timeout, this, &TForm1::SettingsChanged);
    const auto changed = [this] {
        // Starting a running timer restarts it, so several changes in a row, such as the text and
        // index of one choice, give one SettingsChanged once control is back in the event loop.
        settled_.start();
    };
    for (auto* list : findChildren<TComboBox*>(Qt::FindDirectChildrenOnly)) {
        connect(list, &QComboBox::editTextChanged, this, changed);
        connect(list, &QComboBox::currentIndexChanged, this, changed);
    }
    for (auto* entry : findChildren<TEdit*>(Qt::FindDirectChildrenOnly)) {
        connect(entry, &QLineEdit::textChanged, this, changed);
    }
}

TConfiguratorControls TForm1::Controls(TStrings& lineBuffer) const {
    return BindControls(
        [this](std::string_view name) -> IListControl& { return Child<TComboBox>(*this, name); },
        [this](std::string_view name) -> IEntryControl& { return Child<TEdit>(*this, name); },
        lineBuffer);
}

void TForm1::Button1Click() {
    try {
        RunGenerateCommand(Controls(Memo1->Lines()));
    } catch (...) {
        exceptionHandler_.HandleException(Button1, std::current_exception());
    }
}

std::optional<TConfigImage> TForm1::BoardImage() {
    try {
        TStringList lines;
        FillLineBuffer(Controls(lines));
        return ReadConfigImage(lines.Text());
    } catch (...) {
        // The error is reported as if Button1 had been clicked; the empty result then tells the
        // caller only that there is no image.
        exceptionHandler_.HandleException(Button1, std::current_exception());
        return std::nullopt;
    }
}

TImagePreview TForm1::PreviewImage() const {
    TStringList lines;
    // Qualified because the method's own name hides the namespace's function here.
    return vardel::PreviewImage(Controls(lines));
}

TSettingTexts TForm1::SettingTexts() const {
    TSettingTexts texts;
    for (const TSettingName& setting : kAllSettingNames) {
        const QString control = QString::fromLatin1(setting.Control.data(),
                                                    static_cast<qsizetype>(setting.Control.size()));
        // With no list of that name the setting is read from a TEdit, and Child throws if that is
        // missing too. A list gives its text as it stands, even when it matches no entry.
        const auto* list = findChild<TComboBox*>(control, Qt::FindDirectChildrenOnly);
        texts[setting.Option] =
            (list != nullptr ? list->currentText() : Child<TEdit>(*this, setting.Control).text())
                .toStdString();
    }
    return texts;
}

} // namespace vardel
