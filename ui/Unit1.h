#pragma once

#include "ExceptionHandler.h"
#include "config/ConfigImage.h"
#include "ui_Unit1.h"

#include <QWidget>

#include <optional>

namespace vardel {

class TStrings;
struct TConfiguratorControls;

// The configurator form: its controls come from Unit1.ui; the class wires the button to the
// Generate command and hands the command's errors to the application.
class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT

public:
    explicit TForm1(IExceptionHandler& exceptionHandler, QWidget* parent = nullptr);

    // The Generate command, run by a click of Button1.
    void Button1Click();

    // The image the button would save, with the button's checks, clamps and red marks, but no
    // file written; none after an error, which the application has been given to show.
    std::optional<TConfigImage> BoardImage();

private:
    [[nodiscard]] TConfiguratorControls Controls(TStrings& lineBuffer) const;

    IExceptionHandler& exceptionHandler_;
};

} // namespace vardel
