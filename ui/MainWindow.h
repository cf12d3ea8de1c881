#pragma once

#include "BoardDialog.h"
#include "ExceptionHandler.h"
#include "Unit1.h"

#include <QMainWindow>

class QLabel;

namespace vardel {

// The main window: the form below a menu bar (File, Board). The form keeps its own size and
// layout; the window grows by the menu bar's height, and by a status bar's while a board run goes
// on with the Board dialog closed. The Board dialog is made the first time the Board menu is used.
class TMainWindow final : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainWindow(IExceptionHandler& exceptionHandler);

    [[nodiscard]] TForm1& Form() const { return *form_; }

    // The Board dialog in front, ready for `action`; made at the first call.
    void OpenBoardDialog(TBoardAction action);

protected:
    // While a board run goes on, asks first, then ends it and waits for its end.
    void closeEvent(QCloseEvent* event) override;

private:
    void MakeMenus();
    void ShowBoardRun();

    TForm1* form_;
    TBoardDialog* boardDialog_ = nullptr;
    QLabel* boardStatus_ = nullptr;
    bool runOutOfSight_ = false; // a run went on with the dialog closed
};

} // namespace vardel
