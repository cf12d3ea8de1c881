#pragma once

#include "ExceptionHandler.h"
#include "config/ConfigImage.h"
#include "config/ImagePreview.h"
#include "config/SettingTexts.h"
#include "ui_Unit1.h"

#include <QTimer>
#include <QWidget>

#include <optional>

namespace vardel {

class TStrings;
struct TConfiguratorControls;

// The configurator form: its controls come from Unit1.ui; the class wires the button to the
// Generate command and hands the command's errors to the application, and tells when the user
// changes any list or entry.
class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT

public:
    explicit TForm1(IExceptionHandler& exceptionHandler, QWidget* parent = nullptr);

    // The Generate command, run by a click of Button1.
    void Button1Click();

    // The image the button would save, with the button's checks, clamps and red marks, but no
    // file written; none after an error, which the application has been given to show.
    std::optional<TConfigImage> BoardImage();

    // The image the button would save as the controls are now, or the command's refusal; no
    // control is touched, so it can follow every keystroke.
    [[nodiscard]] TImagePreview PreviewImage() const;

    // The settings as the controls hold them now, each under its option: what a table of boards
    // leaves as it is where its rows name no other.
    [[nodiscard]] TSettingTexts SettingTexts() const;

signals:
    // A list or an entry changed; told once the change has settled (a list's own selection
    // follows its text after the text's signal).
    void SettingsChanged();

private:
    [[nodiscard]] TConfiguratorControls Controls(TStrings& lineBuffer) const;

    IExceptionHandler& exceptionHandler_;
    QTimer settled_;
};

} // namespace vardel
