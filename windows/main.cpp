#include "Application.h"
#include "Unit1.h"
#include "Unit1Form.h"
#include "platform/Exceptions.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE /*hInstance*/, HINSTANCE /*hPrevInstance*/, PWSTR /*lpCmdLine*/,
                    int nShowCmd) {
    vardel::win32::TApplication Application;
    try {
        Application.Initialize();
        const vardel::win32::TForm1 Form1(vardel::win32::kForm1Design, Application);
        Application.Run(Form1, nShowCmd);
    } catch (const vardel::Exception& error) {
        Application.ShowException(error.Message());
    } catch (...) {
        // Any other failure during start-up is shown as an empty message.
        Application.ShowException("");
    }
    return 0;
}
