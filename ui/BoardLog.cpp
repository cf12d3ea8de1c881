/*
 * Collects avrdude's messages in a read-only text box and lets the user show, copy or save them.
 * Pieces are added whether or not the box is visible, so switching the toggle on in the middle of
 * a run shows what came before. The toggle's state goes through BoardChoices, which brings it back
 * at the next start.
 */
#include "BoardLog.h"

#include "BoardChoices.h"
#include "BoardText.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace vardel {
namespace {

constexpr int kLogLines = 6;
constexpr int kLogColumns = 96;

} // namespace

TBoardLog::TBoardLog(QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    toggle_ = new QCheckBox("Show avrdude's &messages", this);
    toggle_->setObjectName("MessagesToggle");
    toggle_->setAccessibleName(SpokenName(toggle_->text()));
    row->addWidget(toggle_);
    row->addStretch();
    copy_ = new QPushButton("&Copy", this);
    copy_->setObjectName("CopyMessagesButton");
    copy_->setAccessibleName("Copy avrdude's messages");
    save_ = new QPushButton("Sa&ve\u2026", this);
    save_->setObjectName("SaveMessagesButton");
    save_->setAccessibleName("Save avrdude's messages");
    for (auto* button : {copy_, save_}) {
        button->setAutoDefault(false);
        // The row keeps its height whether the buttons show or not.
        QSizePolicy policy = button->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        button->setSizePolicy(policy);
        row->addWidget(button);
    }
    text_ = MakeReadOnlyText(*this, "avrdude's messages", kLogLines, kLogColumns);
    text_->setObjectName("MessagesLog");
    layout->addWidget(text_);

    connect(toggle_, &QCheckBox::toggled, this, [this](bool shown) {
        Show(shown);
        SaveMessagesShown(shown);
    });
    connect(copy_, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(Text()); });
    connect(save_, &QPushButton::clicked, this, &TBoardLog::Save);
    // setChecked emits toggled only when the state changes, and a new check box is unchecked. A
    // stored true therefore runs the handler above, but a stored false does not, so Show is called
    // outright to hide the parts.
    toggle_->setChecked(LoadMessagesShown());
    Show(toggle_->isChecked());
}

void TBoardLog::Show(bool shown) {
    for (QWidget* part : {static_cast<QWidget*>(copy_), static_cast<QWidget*>(save_),
                          static_cast<QWidget*>(text_)}) {
        part->setVisible(shown);
    }
}

void TBoardLog::Clear() {
    text_->clear();
}

void TBoardLog::Add(const QString& piece) {
    // A click or selection in the box moves its cursor, and inserting there would put the piece in
    // the middle or replace the selected text. insertPlainText adds no line break, so the pieces
    // "ab" and "c\n" join into "abc".
    text_->moveCursor(QTextCursor::End);
    text_->insertPlainText(piece);
}

QString TBoardLog::Text() const {
    return text_->toPlainText();
}

void TBoardLog::Save() {
    const QString path =
        QFileDialog::getSaveFileName(this, "Save avrdude's messages", "avrdude-messages.txt",
                                     "Text files (*.txt);;All files (*)");
    // The file dialog returns an empty path when it is cancelled.
    if (path.isEmpty()) {
        return;
    }
    QFile file(path);
    // flush pushes buffered bytes out here, so a full disk can still be reported; the file's
    // destructor would close it without a word. The chain stops at the first failure, whose error
    // the message shows.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(Text().toUtf8()) < 0 ||
        !file.flush()) {
        QMessageBox::critical(this, "Board",
                              "avrdude's messages could not be saved in " + path + ": " +
                                  file.errorString());
    }
}

} // namespace vardel
