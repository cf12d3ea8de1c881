/*
 * Hands initialization, the form's construction and its run to RunStartup as one callable; what
 * RunStartup returns is the process's exit code.
 */
#include "Application.h"
#include "Unit1.h"
#include "Unit1Form.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE /*hInstance*/, HINSTANCE /*hPrevInstance*/, PWSTR /*lpCmdLine*/,
                    int nShowCmd) {
    vardel::win32::TApplication Application;
    return Application.RunStartup([&Application, nShowCmd] {
        Application.Initialize();
        const vardel::win32::TForm1 Form1(vardel::win32::kForm1Design, Application);
        Application.Run(Form1, nShowCmd);
    });
}
