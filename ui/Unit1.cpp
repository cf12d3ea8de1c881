#include "Unit1.h"

#include "config/GenerateCommand.h"

namespace vardel {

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
        RunGenerateCommand({*ComboBox1,
                            *ComboBox2,
                            *ComboBox3,
                            {*ComboBox4, *ComboBox5, *Edit1, *Edit2, *Edit3},
                            {*ComboBox6, *ComboBox7, *Edit4, *Edit5, *Edit6},
                            Memo1->Lines()});
    } catch (...) {
        exceptionHandler_.HandleException(Button1, std::current_exception());
    }
}

} // namespace vardel
