/*
 * Shows a yes-or-no question as a task dialog and counts every outcome but a press of Yes as No.
 */
#include "Question.h"

#include "WindowText.h"
#include "platform/windows/WideText.h"

#include <array>
#include <commctrl.h>

namespace vardel::win32 {
namespace {

// Clear of the system's own ids: Escape reports IDCANCEL, which is 2, so it equals neither button.
constexpr int kYes = 100;
constexpr int kNo = 101;

} // namespace

bool Ask(HWND owner, const TDialogQuestion& question) {
    const std::wstring caption = WindowText(owner);
    const std::wstring text = WideFromUtf8(question.Text);
    const std::wstring yes = WideFromUtf8(question.Yes);
    const std::wstring no = WideFromUtf8(question.No);
    const std::array<TASKDIALOG_BUTTON, 2> buttons{{{kYes, yes.c_str()}, {kNo, no.c_str()}}};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = owner;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.pszWindowTitle = caption.c_str();
    config.pszMainIcon = TD_WARNING_ICON;
    config.pszContent = text.c_str();
    config.cButtons = static_cast<UINT>(buttons.size());
    config.pButtons = buttons.data();
    config.nDefaultButton = kNo;
    int pressed = 0;
    // A box that cannot be shown answers No, so whatever Yes would have started does not begin.
    return SUCCEEDED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr)) && pressed == kYes;
}

} // namespace vardel::win32
