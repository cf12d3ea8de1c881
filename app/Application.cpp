#include "Application.h"

#include "platform/ApplicationText.h"
#include "ui/DesignFont.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QWidget>

namespace vardel {

TApplication::TApplication(const QString& executablePath)
    : title_(TitleFromExecutablePath(executablePath.toStdString())) {}

void TApplication::Initialize() {
    // The sizes a taskbar or title bar shows; larger ones come from the installed icon theme, and
    // converting a 256-pixel image for the window system costs almost a megabyte at start-up.
    QIcon icon;
    for (const int size : {16, 24, 32, 48}) {
        icon.addFile(QString(":/icons/vardel-%1.png").arg(size), QSize(size, size));
    }
    QApplication::setWindowIcon(icon);
    // Lets the desktop match the window to its menu entry.
    QGuiApplication::setDesktopFileName("org.vardel.Configurator");

    fontFamily_ = LoadDesignFontFamily();
    // The window is made with the font of the primary screen and adapts once it knows its own.
    QApplication::setFont(DesignFont(fontFamily_, *QGuiApplication::primaryScreen()));
}

void TApplication::Run(QWidget& mainWindow) {
    KeepDesignFont(fontFamily_, mainWindow);
    mainWindow.show();
    QApplication::exec();
}

void TApplication::HandleException(QObject* /*sender*/, const std::exception_ptr& error) {
    if (QWidget* grabber = QWidget::mouseGrabber()) {
        grabber->releaseMouse();
    }
    if (const auto message = MessageToShow(error)) {
        ShowException(*message);
    }
}

void TApplication::ShowException(const std::string& message) const {
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(title_),
                    QString::fromStdString(ShownErrorText(message)), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

int TApplication::RunStartup(const std::function<void()>& startUp) const {
    return vardel::RunStartup(startUp, [this](const std::string& text) { ShowException(text); });
}

} // namespace vardel
