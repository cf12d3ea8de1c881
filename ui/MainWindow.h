#pragma once

#include "BoardDialog.h"
#include "ExceptionHandler.h"
#include "ProductionRunDialog.h"
#include "Unit1.h"

#include <QMainWindow>

class QLabel;

namespace vardel {

// The main window: the form below a menu bar (File, Board). The form keeps its own size and
// layout; the window grows by the menu bar's height, and by a status bar's while a board run goes
// on with the Board dialog closed. The Board dialog and the production run's are made the first
// time they are opened.
class TMainWindow final : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainWindow(IExceptionHandler& exceptionHandler);

    [[nodiscard]] TForm1& Form() const { return *form_; }

    // The Board dialog in front, ready for `action`; made at the first call.
    void OpenBoardDialog(TBoardAction action);
    // The production run's dialog in front; made at the first call. Not while the Board dialog
    // runs: the two would take the same board.
    void OpenProductionRun();

protected:
    // While a board run goes on, asks first, then ends it and waits for its end.
    void closeEvent(QCloseEvent* event) override;

private:
    void MakeMenus();
    void ShowBoardRun();

    TForm1* form_;
    TBoardDialog* boardDialog_ = nullptr;
    TProductionRunDialog* productionRun_ = nullptr;
    QLabel* boardStatus_ = nullptr;
    bool runOutOfSight_ = false; // a run went on with the dialog closed
};

} // namespace vardel
