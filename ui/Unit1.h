#pragma once

#include "ExceptionHandler.h"
#include "ui_Unit1.h"

#include <QWidget>

namespace vardel {

// The configurator window: its controls come from Unit1.ui; the class wires the button to the
// Generate command and hands the command's errors to the application.
class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT

public:
    explicit TForm1(IExceptionHandler& exceptionHandler, QWidget* parent = nullptr);

    // The Generate command, run by a click of Button1.
    void Button1Click();

private:
    IExceptionHandler& exceptionHandler_;
};

} // namespace vardel
