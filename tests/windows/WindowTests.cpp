// The Win32 window in a process of the test's own, on a display: what becomes of the window and of
// COM when the start-up fails or the window closes, and the COM rules the renamed accessible
// objects keep.
#include "Application.h"
#include "MainMenu.h"
#include "Unit1.h"
#include "Unit1Form.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <oleacc.h>
#include <servprov.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace vardel::win32 {
namespace {

class TIgnoreErrors final : public IExceptionHandler {
public:
    void HandleException(const std::exception_ptr& /*error*/) override {}
};

TEST(Form, ThatFailsToStartLeavesNoWindowBehind) {
    // A form with no control to take the focus first cannot start.
    static constexpr std::array<TControlDesign, 1> controls{{
        {L"Label1", L"Label", L"", {}, {8, 8, 40, 13}, TControlKind::Label, -1, -1, true},
    }};
    constexpr TFormDesign design{L"Broken form", 100, 100, controls};
    TIgnoreErrors errors;
    EXPECT_THROW(TForm1(design, errors), std::runtime_error);
    EXPECT_EQ(FindWindowW(L"TForm1", L"Broken form"), nullptr);
    // Nor did its end stop the message loop that shows the error.
    MSG message{};
    EXPECT_EQ(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE), 0);
}

TEST(Application, KeepsComUntilItEndsAfterTheWindow) {
    {
        TApplication application;
        application.Initialize();
        const TForm1 form(kForm1Design, application);
        PostMessageW(form.Handle(), WM_CLOSE, 0, 0);
        application.Run(form, SW_HIDE);
        EXPECT_EQ(form.Handle(), nullptr); // the closed window reaches the form no more
        // The form still lives, so COM must still be initialised.
        const HRESULT again = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        EXPECT_EQ(again, S_FALSE);
        if (SUCCEEDED(again)) {
            CoUninitialize();
        }
    }
    const HRESULT after = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    EXPECT_EQ(after, S_OK);
    if (SUCCEEDED(after)) {
        CoUninitialize();
    }
}

// The texts and commands of a menu's entries, a submenu's after its own text.
std::vector<std::wstring> MenuEntries(HMENU menu) {
    std::vector<std::wstring> entries;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        std::array<wchar_t, 64> text{};
        GetMenuStringW(menu, static_cast<UINT>(i), text.data(), static_cast<int>(text.size()),
                       MF_BYPOSITION);
        if (HMENU submenu = GetSubMenu(menu, i)) {
            entries.emplace_back(std::wstring(text.data()) + L" {");
            for (auto& entry : MenuEntries(submenu)) {
                entries.push_back(std::move(entry));
            }
            entries.emplace_back(L"}");
        } else if ((GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) != 0) {
            entries.emplace_back(L"-");
        } else {
            entries.push_back(std::wstring(text.data()) + L" " +
                              std::to_wstring(GetMenuItemID(menu, i)));
        }
    }
    return entries;
}

// The menu bar, outside the client area: the form keeps its size (the end-to-end test measures
// the bar's band above it).
TEST(Form, HasItsMenuBarOutsideTheClientArea) {
    TIgnoreErrors errors;
    const TForm1 form(kForm1Design, errors);
    EXPECT_EQ(MenuEntries(GetMenu(form.Handle())),
              (std::vector<std::wstring>{
                  L"&File {", L"E&xit " + std::to_wstring(kMenuExit), L"}", L"&Board {",
                  L"&Write to board\u2026 " + std::to_wstring(kMenuWriteToBoard),
                  L"&Read board\u2026 " + std::to_wstring(kMenuReadBoard),
                  L"Re&store a backup\u2026 " + std::to_wstring(kMenuRestoreBackup), L"-",
                  L"&Production run\u2026 " + std::to_wstring(kMenuProductionRun), L"}"}));
    RECT client{};
    GetClientRect(form.Handle(), &client);
    const UINT dpi = GetDpiForWindow(form.Handle());
    EXPECT_EQ(client.right, MulDiv(kForm1Design.Width, static_cast<int>(dpi), 96));
    EXPECT_EQ(client.bottom, MulDiv(kForm1Design.Height, static_cast<int>(dpi), 96));
}

// Exit closes the window as its close box does.
TEST(Form, ClosesOnExit) {
    TApplication application;
    application.Initialize();
    const TForm1 form(kForm1Design, application);
    PostMessageW(form.Handle(), WM_COMMAND, kMenuExit, 0);
    application.Run(form, SW_HIDE);
    EXPECT_EQ(form.Handle(), nullptr);
}

template <typename Interface> Interface* Query(IUnknown* object, HRESULT* result = nullptr) {
    Interface* found = nullptr;
    const HRESULT got =
        object->QueryInterface(__uuidof(Interface), reinterpret_cast<void**>(&found));
    if (result != nullptr) {
        *result = got;
    }
    return SUCCEEDED(got) ? found : nullptr;
}

std::wstring NameOf(IAccessible* accessible) {
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    if (accessible->get_accName(self, &name) != S_OK || name == nullptr) {
        return L"(none)";
    }
    std::wstring text(name);
    SysFreeString(name);
    return text;
}

// Every interface the renamed object gives leads back to the same IUnknown and to the name, and
// none leads to the system's object without it.
TEST(AccessibleName, KeepsTheIdentityOfOneComObject) {
    const TComApartment com;
    TIgnoreErrors errors;
    const TForm1 form(kForm1Design, errors);
    HWND entry = FindWindowExW(form.Handle(), nullptr, L"Edit", nullptr);
    ASSERT_NE(entry, nullptr);
    IAccessible* accessible = nullptr;
    ASSERT_EQ(AccessibleObjectFromWindow(entry, static_cast<DWORD>(OBJID_CLIENT),
                                         __uuidof(IAccessible),
                                         reinterpret_cast<void**>(&accessible)),
              S_OK);
    const std::wstring name = NameOf(accessible);
    ASSERT_NE(name, L"(none)");
    auto* identity = Query<IUnknown>(accessible);
    ASSERT_NE(identity, nullptr);

    const auto leadsBack = [&](IUnknown* part, const char* what) {
        ASSERT_NE(part, nullptr) << what;
        auto* unknown = Query<IUnknown>(part);
        EXPECT_EQ(unknown, identity) << what;
        auto* again = Query<IAccessible>(part);
        ASSERT_NE(again, nullptr) << what;
        EXPECT_EQ(NameOf(again), name) << what;
        again->Release();
        unknown->Release();
        part->Release();
    };
    leadsBack(Query<IDispatch>(accessible), "IDispatch");
    leadsBack(Query<IOleWindow>(accessible), "IOleWindow");
    leadsBack(Query<IEnumVARIANT>(accessible), "IEnumVARIANT");

    HRESULT refused = S_OK;
    EXPECT_EQ(Query<IServiceProvider>(accessible, &refused), nullptr);
    EXPECT_EQ(refused, E_NOINTERFACE);

    identity->Release();
    accessible->Release();
}

} // namespace
} // namespace vardel::win32
