#include "Application.h"
#include "ui/Unit1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    const QApplication qtApplication(argc, argv);
    vardel::TApplication Application(QApplication::applicationFilePath());
    return Application.RunStartup([&Application] {
        Application.Initialize();
        vardel::TForm1 Form1(Application);
        Application.Run(Form1);
    });
}
