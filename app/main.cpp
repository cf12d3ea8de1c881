#include "Application.h"
#include "platform/Exceptions.h"
#include "ui/Unit1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    const QApplication qtApplication(argc, argv);
    vardel::TApplication Application(QApplication::applicationFilePath());
    try {
        Application.Initialize();
        vardel::TForm1 Form1(Application);
        Application.Run(Form1);
    } catch (const vardel::Exception& error) {
        Application.ShowException(error.Message());
    } catch (...) {
        // Any other failure during start-up is shown as an empty message.
        Application.ShowException("");
    }
    return 0;
}
