#include "Application.h"
#include "ui/MainWindow.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    const QApplication qtApplication(argc, argv);
    vardel::TApplication Application(QApplication::applicationFilePath());
    return Application.RunStartup([&Application] {
        Application.Initialize();
        vardel::TMainWindow MainWindow(Application);
        Application.Run(MainWindow);
    });
}
