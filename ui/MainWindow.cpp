/*
 * Puts the form into a fixed-size window under a menu bar and opens the two dialogs that work on a
 * board. Each dialog is created at its first use and its pointer kept for later calls. The dialogs
 * reach the form's images and settings through callbacks, not through values taken when they are
 * made. The Board dialog's Changed signal leads to ShowBoardRun, which shows or hides the status
 * bar, and closing the window asks the dialogs first.
 */
#include "MainWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>

namespace vardel {

TMainWindow::TMainWindow(IExceptionHandler& exceptionHandler)
    : form_(new TForm1(exceptionHandler, this)) {
    setCentralWidget(form_);
    setWindowTitle(form_->windowTitle());
    // A fixed-size window with a close box only, and a taskbar entry of its own.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    MakeMenus();
    // The form's fixed size and the menu bar's height make the window's.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TMainWindow::MakeMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    QAction* exit = file->addAction("E&xit");
    exit->setShortcut(QKeySequence("Alt+F4"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    QMenu* board = menuBar()->addMenu("&Board");
    connect(board->addAction("&Write to board\u2026"), &QAction::triggered, this,
            [this] { OpenBoardDialog(TBoardAction::Write); });
    connect(board->addAction("&Read board\u2026"), &QAction::triggered, this,
            [this] { OpenBoardDialog(TBoardAction::Read); });
    connect(board->addAction("Re&store a backup\u2026"), &QAction::triggered, this, [this] {
        // Comes first because it creates boardDialog_ when there is none yet; the next line uses
        // the pointer unchecked.
        OpenBoardDialog(TBoardAction::Read);
        boardDialog_->OpenRestore();
    });
    board->addSeparator();
    connect(board->addAction("&Production run\u2026"), &QAction::triggered, this,
            &TMainWindow::OpenProductionRun);
}

void TMainWindow::OpenBoardDialog(TBoardAction action) {
    if (boardDialog_ == nullptr) {
        boardDialog_ = new TBoardDialog({[this] { return form_->PreviewImage(); },
                                         [this] {
                                             return form_->BoardImage();
                                         }},
                                        SerialPorts, this);
        // Connected here, with the creation, and not at each opening: repeated connections would
        // add up and call the slots several times for one signal.
        connect(form_, &TForm1::SettingsChanged, boardDialog_, &TBoardDialog::FormChanged);
        connect(boardDialog_, &TBoardDialog::Changed, this, &TMainWindow::ShowBoardRun);
    }
    boardDialog_->Open(action);
}

void TMainWindow::OpenProductionRun() {
    if (boardDialog_ != nullptr && boardDialog_->BoardBusy()) {
        QMessageBox::information(this, windowTitle(),
                                 "The Board dialog's run goes on: the production run can start "
                                 "once it has ended.");
        // Brings up the run that is in the way, so that the user can follow it or stop it there.
        boardDialog_->Open(TBoardAction::Write);
        return;
    }
    if (productionRun_ == nullptr) {
        productionRun_ = new TProductionRunDialog({[this] { return form_->BoardImage(); },
                                                   [this] {
                                                       return form_->SettingTexts();
                                                   }},
                                                  SerialPorts, this);
    }
    productionRun_->ShowInFront();
}

void TMainWindow::ShowBoardRun() {
    // A run with the dialog closed shows below the form while it goes on, and its headline once it
    // has ended, until the dialog is opened again.
    const TBoardDialogView& view = boardDialog_->View();
    const bool hidden = !boardDialog_->isVisible();
    // The flag keeps itself: a run going on while the dialog is hidden sets it, it stays set after
    // that run's end, and a visible dialog clears it. A run that ended in a visible dialog
    // therefore leaves no line here when the dialog is closed later.
    runOutOfSight_ = hidden && (view.Running || runOutOfSight_);
    const std::string restoring = boardDialog_->RestoreOutOfSight();
    if (!runOutOfSight_ && restoring.empty()) {
        // Tested before statusBar() is called, as that call creates the bar when the window has
        // none.
        if (boardStatus_ != nullptr) {
            statusBar()->hide();
        }
        return;
    }
    if (boardStatus_ == nullptr) {
        statusBar()->setSizeGripEnabled(false);
        boardStatus_ = new QLabel(this);
        boardStatus_->setObjectName("BoardStatus");
        boardStatus_->setWordWrap(true);
        statusBar()->addWidget(boardStatus_, 1);
    }
    // Text from RestoreOutOfSight goes before the run's; a run still going gives its status and an
    // ended one its headline.
    boardStatus_->setText(QString::fromStdString(!restoring.empty() ? restoring
                                                 : view.Running     ? view.Status
                                                                    : view.Headline));
    boardStatus_->setAccessibleName(boardStatus_->text());
    // As tall as its wrapped lines below the form's width, which the window keeps.
    const QMargins margins = statusBar()->contentsMargins();
    // With a form 500 pixels wide, margins of 0 and a spacing of 6, the text wraps at 500 - 12 =
    // 488 pixels, and the label gets the height of those lines.
    boardStatus_->setFixedHeight(boardStatus_->heightForWidth(
        form_->width() - margins.left() - margins.right() - 2 * statusBar()->layout()->spacing()));
    statusBar()->show();
}

void TMainWindow::closeEvent(QCloseEvent* event) {
    // Asked in turn: when the Board dialog says no, the production run is not asked and goes on. A
    // dialog never made has nothing to ask.
    if ((boardDialog_ != nullptr && !boardDialog_->AskToLeave()) ||
        (productionRun_ != nullptr && !productionRun_->AskToLeave())) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace vardel
