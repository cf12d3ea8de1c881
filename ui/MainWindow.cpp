#include "MainWindow.h"

#include <QCloseEvent>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>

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
}

void TMainWindow::OpenBoardDialog(TBoardAction action) {
    if (boardDialog_ == nullptr) {
        boardDialog_ = new TBoardDialog([this] { return form_->BoardImage(); }, SerialPorts, this);
    }
    boardDialog_->Open(action);
}

void TMainWindow::closeEvent(QCloseEvent* event) {
    if (boardDialog_ != nullptr && boardDialog_->Running()) {
        if (QMessageBox::question(this, windowTitle(),
                                  "A board run is going on. Stop it and close?") !=
            QMessageBox::Yes) {
            event->ignore();
            return;
        }
        boardDialog_->StopRun();
    }
    event->accept();
}

} // namespace vardel
