#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>
#include <optional>

namespace vardel::test {

// What a message box showed while it was open.
struct ShownMessageBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QWidget* owner;
    Qt::WindowModality modality;
};

// Runs `action`; the first message box that opens meanwhile is recorded and closed with OK, so
// that the action never blocks.
std::optional<ShownMessageBox> CaptureMessageBox(const std::function<void()>& action);

// Runs `action`; the first question asked meanwhile is answered with the button that says
// `answer`. Returns what it asked, empty for none.
QString Answering(const QString& answer, const std::function<void()>& action);

} // namespace vardel::test
