#include "Application.h"

#include "Unit1.h"
#include "platform/ApplicationText.h"
#include "platform/PathText.h"
#include "platform/ProgramSearch.h"
#include "platform/windows/WideText.h"

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

namespace vardel::win32 {

TComApartment::TComApartment()
    : initialized_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}

TComApartment::~TComApartment() {
    if (initialized_) {
        CoUninitialize();
    }
}

TApplication::TApplication()
    : title_(TitleFromExecutablePath(PathText(ExecutablePath().value_or("Vardel.exe")))) {}

void TApplication::Initialize() {
    com_.emplace();
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
}

void TApplication::Run(const TForm1& mainWindow, int show) const {
    HWND window = mainWindow.Handle();
    ShowWindow(window, show);
    UpdateWindow(window);
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab and Shift+Tab move between the controls, as in a dialog, in the window and in the
        // Board dialog beside it.
        HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
        if (root == nullptr || IsDialogMessageW(root, &message) == 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

void TApplication::HandleException(const std::exception_ptr& error) {
    if (HWND capture = GetCapture()) {
        SendMessageW(capture, WM_CANCELMODE, 0, 0);
    }
    if (const auto message = MessageToShow(error)) {
        ShowException(*message);
    }
}

void TApplication::ShowException(const std::string& message) const {
    MessageBoxW(GetActiveWindow(), WideFromUtf8(ShownErrorText(message)).c_str(),
                WideFromUtf8(title_).c_str(), MB_OK | MB_ICONSTOP);
}

int TApplication::RunStartup(const std::function<void()>& startUp) const {
    return vardel::RunStartup(startUp, [this](const std::string& text) { ShowException(text); });
}

} // namespace vardel::win32
