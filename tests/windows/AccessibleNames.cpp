// Makes the configurator window in this process and reads every input's name as a screen reader
// does: AccessibleObjectFromWindow for the client area, then get_accName. Prints, as JSON, the
// name of each control by its id, and of a list also the name of its edit part. With "board", of
// the Board dialog's controls, opened from the window's menu.
#include "MainMenu.h"
#include "Unit1.h"
#include "Unit1Form.h"
#include "platform/windows/WideText.h"

#include <windows.h>

#include <iostream>
#include <nlohmann/json.hpp>
#include <oleacc.h>

namespace {

using nlohmann::json;

class TIgnoreErrors final : public vardel::win32::IExceptionHandler {
public:
    void HandleException(const std::exception_ptr& /*error*/) override {}
};

// The client area's accessible name, or null when it has none.
json AccessibleName(HWND control) {
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT),
                                          __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&accessible)))) {
        return "no accessible object";
    }
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    const HRESULT result = accessible->get_accName(self, &name);
    accessible->Release();
    json answer = nullptr;
    if (result == S_OK && name != nullptr) {
        answer = vardel::Utf8FromWide(name);
    }
    SysFreeString(name);
    return answer;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return 2;
    }
    const bool board = argc > 1 && std::wstring(argv[1]) == L"board";
    json names = json::object();
    {
        TIgnoreErrors ignore;
        const vardel::win32::TForm1 form(vardel::win32::kForm1Design, ignore);
        HWND window = form.Handle();
        if (board) {
            SendMessageW(window, WM_COMMAND, vardel::win32::kMenuWriteToBoard, 0);
            window = FindWindowW(L"TBoardDialog", nullptr);
        }
        for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            json control{{"name", AccessibleName(child)}};
            COMBOBOXINFO list{};
            list.cbSize = sizeof(list);
            if (GetComboBoxInfo(child, &list) != 0 && list.hwndItem != nullptr) {
                control["editName"] = AccessibleName(list.hwndItem);
            }
            names[std::to_string(GetDlgCtrlID(child))] = control;
        }
    }
    CoUninitialize();
    std::cout << names.dump() << '\n';
    return 0;
}
