#include "Unit1.h"

#include "TComboBox.h"
#include "TEdit.h"
#include "config/ControlNames.h"
#include "config/GenerateCommand.h"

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
    if (control == nullptr) {
        throw std::logic_error("the form has no control " + std::string(name));
    }
    return *control;
}

} // namespace

TForm1::TForm1(IExceptionHandler& exceptionHandler, QWidget* parent)
    : QWidget(parent)
    , exceptionHandler_(exceptionHandler) {
    setupUi(this);
    // A fixed-size window with a close box only, and a taskbar entry of its own.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
}

void TForm1::Button1Click() {
    try {
        RunGenerateCommand(BindControls(
            [this](std::string_view name) -> IListControl& {
                return Child<TComboBox>(*this, name);
            },
            [this](std::string_view name) -> IEntryControl& { return Child<TEdit>(*this, name); },
            Memo1->Lines()));
    } catch (...) {
        exceptionHandler_.HandleException(Button1, std::current_exception());
    }
}

} // namespace vardel
