// Looks at the running Vardel window from outside, as a screen reader or a test robot would, and
// prints what it finds as JSON. Commands:
//   dump [DPI]      the window and every control: class, text, place, styles, items (of a list
//                   or a list box), selection,
//                   its text's size and a space's width in the design font at DPI (default: the
//                   window's density),
//                   the control before it in z-order, whether it is enabled, of a button
//                   whether it is checked, of a progress bar its position, the tab order and
//                   the keyboard focus;
//                   whether the window has a menu bar, and how high it is
//   client          the client area on the screen: left, top, width, height
//   focus           the control that has the keyboard focus
//   point ID        the screen point at the middle of a control (of a list: of its edit part)
//   select ID       selects the whole text of an entry or of a list's edit part
//   state ID        a list's selected index, text and selected text
//   pixel ID        the colour inside an entry, right of its text
//   choose ID TEXT  chooses the entry of a list (or a list box) that begins with TEXT
//   settext ID TEXT sets the text of a control (of a list: of its edit part)
//   clipboard TEXT  puts the text on the clipboard
//   dialog [now]    the message box the window owns: caption, texts, the colour of its icon,
//                   its buttons and where each is and the last one, and whether the owner is
//                   enabled;
//                   waits a while for one to open, unless asked for what is there now
//   dpichanged DPI [NOW]  tells the window, laid out for NOW pixels per inch (default: its
//                   density), that it is on a monitor of DPI pixels per inch, and suggests the
//                   frame that density gives it, as the system does
//   command ID      sends the window the command of a menu entry
//   close           asks the window to close
// Each asks the configurator window (class TForm1), after "board" the Board dialog, after "run"
// the Production run dialog, after "restore" the restore dialog.
#include "platform/windows/WideText.h"

#include <windows.h>

#include <array>
#include <commctrl.h>
#include <iostream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace {

using nlohmann::json;
using vardel::Utf8FromWide;
using vardel::WideFromUtf8;

std::string TextOf(HWND window) {
    // WM_GETTEXT crosses processes; GetWindowText would not read another process's controls.
    const auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return Utf8FromWide(text);
}

std::string ClassOf(HWND window) {
    std::array<wchar_t, 256> name{};
    GetClassNameW(window, name.data(), static_cast<int>(name.size()));
    return Utf8FromWide(name.data());
}

// Waits up to a minute for the window: a loaded machine can take that long to start Wine.
HWND WindowOfClass(const wchar_t* className) {
    for (int attempt = 0; attempt < 600; ++attempt) {
        if (HWND window = FindWindowW(className, nullptr)) {
            return window;
        }
        Sleep(100);
    }
    throw std::runtime_error("no window of class " + Utf8FromWide(className));
}

HWND Control(HWND window, int id) {
    HWND control = GetDlgItem(window, id);
    if (control == nullptr) {
        throw std::runtime_error("no control " + std::to_string(id));
    }
    return control;
}

// The edit part of a list (its child edit control), or the control itself.
HWND EditPart(HWND control) {
    HWND edit = FindWindowExW(control, nullptr, L"Edit", nullptr);
    return edit != nullptr ? edit : control;
}

json Rect(HWND parent, HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// The size of a control's text in the window's design font, Tahoma at 11 pixels per 96 dpi, as
// this process measures it: a font handle of another process cannot be read, but a label that
// fits its caption to the font shows which font it has.
json DesignFontExtent(HWND control, UINT dpi) {
    HFONT font = CreateFontW(-MulDiv(11, static_cast<int>(dpi), 96), 0, 0, 0, FW_NORMAL, FALSE,
                             FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH, L"Tahoma");
    HDC dc = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font);
    std::array<wchar_t, LF_FACESIZE> face{};
    GetTextFaceW(dc, static_cast<int>(face.size()), face.data());
    const std::wstring text = WideFromUtf8(TextOf(control));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SIZE space{};
    GetTextExtentPoint32W(dc, L" ", 1, &space);
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    return {{"face", Utf8FromWide(face.data())}, {"size", {size.cx, size.cy}}, {"space", space.cx}};
}

json ListOf(HWND combo) {
    json items = json::array();
    const auto count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const auto length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(length));
        items.push_back(Utf8FromWide(text));
    }
    return items;
}

json ListBoxItems(HWND list) {
    json items = json::array();
    const auto count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const auto length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(length));
        items.push_back(Utf8FromWide(text));
    }
    return items;
}

// The control of the window that has the keyboard focus, -1 for none.
int FocusedControl(HWND window) {
    GUITHREADINFO thread{};
    thread.cbSize = sizeof(thread);
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread);
    HWND focus = thread.hwndFocus;
    // The edit part of a list has the focus for the list.
    if (focus != nullptr && GetParent(focus) != window) {
        focus = GetParent(focus);
    }
    return focus != nullptr ? GetDlgCtrlID(focus) : -1;
}

json ControlId(HWND control) {
    return control != nullptr ? json(GetDlgCtrlID(control)) : json(nullptr);
}

json ClientOnScreen(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
    return {client.left, client.top, client.right - client.left, client.bottom - client.top};
}

// What the menu bar takes of the frame: the band between the caption and the client area, as
// the frame without a menu places the client area (a menu's entries cannot be read across
// processes under Wine), and the height of one row of a menu bar.
json MenuBar(HWND window, UINT dpi) {
    RECT frame{};
    GetWindowRect(window, &frame);
    RECT client{};
    GetClientRect(window, &client);
    MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
    RECT bare{0, 0, 100, 100};
    AdjustWindowRectExForDpi(&bare, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)), dpi);
    return {{"present", GetMenu(window) != nullptr},
            {"band", client.top - frame.top + bare.top},
            {"row", GetSystemMetricsForDpi(SM_CYMENU, dpi)}};
}

json Dump(HWND window, UINT fontDpi) {
    RECT client{};
    GetClientRect(window, &client);
    json dump{{"class", ClassOf(window)},
              {"caption", TextOf(window)},
              {"style", GetWindowLongW(window, GWL_STYLE)},
              {"exStyle", GetWindowLongW(window, GWL_EXSTYLE)},
              {"client", {client.right, client.bottom}},
              {"dpi", GetDpiForWindow(window)},
              {"controls", json::object()}};
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        json control{{"class", ClassOf(child)},
                     {"text", TextOf(child)},
                     {"rect", Rect(window, child)},
                     {"style", GetWindowLongW(child, GWL_STYLE)},
                     {"exStyle", GetWindowLongW(child, GWL_EXSTYLE)},
                     {"visible", IsWindowVisible(child) != 0},
                     {"previous", ControlId(GetWindow(child, GW_HWNDPREV))},
                     {"designFontExtent", DesignFontExtent(child, fontDpi)}};
        if (ClassOf(child) == "ComboBox") {
            control["items"] = ListOf(child);
            control["selection"] = SendMessageW(child, CB_GETCURSEL, 0, 0);
            control["visibleItems"] = SendMessageW(child, CB_GETMINVISIBLE, 0, 0);
        }
        if (ClassOf(child) == "ListBox") {
            control["items"] = ListBoxItems(child);
            control["selection"] = SendMessageW(child, LB_GETCURSEL, 0, 0);
        }
        if (ClassOf(child) == "Button") {
            control["checked"] = SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED;
        }
        if (ClassOf(child) == "msctls_progress32") {
            control["position"] = SendMessageW(child, PBM_GETPOS, 0, 0);
        }
        control["enabled"] = IsWindowEnabled(child) != 0;
        dump["controls"][std::to_string(GetDlgCtrlID(child))] = control;
    }
    json tabOrder = json::array();
    HWND first = GetNextDlgTabItem(window, nullptr, FALSE);
    for (HWND item = first; item != nullptr;) {
        tabOrder.push_back(GetDlgCtrlID(item));
        item = GetNextDlgTabItem(window, item, FALSE);
        if (item == first) {
            break;
        }
    }
    dump["tabOrder"] = tabOrder;
    dump["focus"] = FocusedControl(window);
    dump["menuBar"] = MenuBar(window, GetDpiForWindow(window));
    return dump;
}

json Point(HWND control) {
    RECT rect{};
    GetWindowRect(EditPart(control), &rect);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

json State(HWND combo) {
    HWND edit = EditPart(combo);
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const std::wstring text = WideFromUtf8(TextOf(edit));
    return {{"index", SendMessageW(combo, CB_GETCURSEL, 0, 0)},
            {"text", Utf8FromWide(text)},
            {"selected", Utf8FromWide(text.substr(start, end - start))}};
}

json ScreenPixel(int x, int y) {
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

json Pixel(HWND entry) {
    RECT rect{};
    GetWindowRect(entry, &rect);
    return ScreenPixel(rect.right - 6, (rect.top + rect.bottom) / 2);
}

// Chooses the entry of a list that begins with `prefix`, and tells the list's window so, as a
// choice with the mouse would.
void Choose(HWND list, const std::string& prefix) {
    const bool listBox = ClassOf(list) == "ListBox";
    const json items = listBox ? ListBoxItems(list) : ListOf(list);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].get<std::string>().rfind(prefix, 0) == 0) {
            SendMessageW(list, listBox ? LB_SETCURSEL : CB_SETCURSEL, i, 0);
            static_assert(LBN_SELCHANGE == CBN_SELCHANGE, "one code for both kinds of list");
            SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(list));
            return;
        }
    }
    throw std::runtime_error("no entry begins with " + prefix);
}

void SetClipboard(const std::string& text) {
    const std::wstring wide = WideFromUtf8(text);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
    auto* target = static_cast<wchar_t*>(GlobalLock(memory));
    wide.copy(target, wide.size());
    target[wide.size()] = L'\0';
    GlobalUnlock(memory);
    OpenClipboard(nullptr);
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

// The message box owned by the window: a dialog of the standard dialog class.
json Dialog(HWND window, bool wait) {
    HWND box = nullptr;
    for (int attempt = 0; attempt < (wait ? 100 : 1) && box == nullptr; ++attempt) {
        for (HWND candidate = FindWindowExW(nullptr, nullptr, L"#32770", nullptr);
             candidate != nullptr;
             candidate = FindWindowExW(nullptr, candidate, L"#32770", nullptr)) {
            if (GetWindow(candidate, GW_OWNER) == window && IsWindowVisible(candidate) != 0) {
                box = candidate;
            }
        }
        if (box == nullptr) {
            Sleep(100);
        }
    }
    if (box == nullptr) {
        return nullptr;
    }
    json buttons = json::array();
    json buttonPoints = json::object();
    json okPoint = nullptr;
    json texts = json::array();
    json iconPixel = nullptr;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        const std::string childClass = ClassOf(child);
        if (childClass == "Button") {
            buttons.push_back(TextOf(child));
            okPoint = Point(child);
            buttonPoints[TextOf(child)] = okPoint;
        } else if (childClass == "Static") {
            if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                // Which icon it is shows in its colour: the stop icon is a red disc.
                RECT rect{};
                GetWindowRect(child, &rect);
                iconPixel = ScreenPixel((rect.left + rect.right) / 2, rect.top + 6);
            } else if (!TextOf(child).empty()) {
                texts.push_back(TextOf(child));
            }
        }
    }
    return {{"caption", TextOf(box)},      {"texts", texts},
            {"buttons", buttons},          {"okPoint", okPoint},
            {"iconPixel", iconPixel},      {"ownerEnabled", IsWindowEnabled(window) != 0},
            {"buttonPoints", buttonPoints}};
}

// WM_DPICHANGED carries a pointer to the suggested frame, which must lie in the window's own
// process: it is written there, and freed once the message has been handled. The suggestion keeps
// the frame's borders and caption and scales the client area.
void SendDpiChanged(HWND window, UINT dpi, int old) {
    RECT frame{};
    GetWindowRect(window, &frame);
    RECT client{};
    GetClientRect(window, &client);
    const auto scaled = [&](LONG length) {
        return MulDiv(length, static_cast<int>(dpi), old);
    };
    RECT suggested = frame;
    suggested.right += scaled(client.right) - client.right;
    suggested.bottom += scaled(client.bottom) - client.bottom;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
    void* remote = VirtualAllocEx(process, nullptr, sizeof(suggested), MEM_COMMIT | MEM_RESERVE,
                                  PAGE_READWRITE);
    WriteProcessMemory(process, remote, &suggested, sizeof(suggested), nullptr);
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(remote));
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // "board", "run" or "restore" before a command asks it of the Board, the Production run or
    // the restore dialog.
    const wchar_t* windowClass = L"TForm1";
    if (argc > 1 && std::wstring(argv[1]) == L"board") {
        windowClass = L"TBoardDialog";
    } else if (argc > 1 && std::wstring(argv[1]) == L"run") {
        windowClass = L"TProductionRunDialog";
    } else if (argc > 1 && std::wstring(argv[1]) == L"restore") {
        windowClass = L"TRestoreDialog";
    }
    if (windowClass != std::wstring(L"TForm1")) {
        --argc;
        ++argv;
    }
    if (argc < 2) {
        std::cerr << "usage: inspector [board|run|restore] COMMAND [ARGUMENT]\n";
        return 2;
    }
    const std::wstring command = argv[1];
    const std::string argument = argc > 2 ? Utf8FromWide(argv[2]) : "";
    json result;
    try {
        HWND window = WindowOfClass(windowClass);
        if (command == L"dump") {
            result = Dump(window, argument.empty() ? GetDpiForWindow(window)
                                                   : static_cast<UINT>(std::stoi(argument)));
        } else if (command == L"client") {
            result = ClientOnScreen(window);
        } else if (command == L"focus") {
            result = FocusedControl(window);
        } else if (command == L"point") {
            result = Point(Control(window, std::stoi(argument)));
        } else if (command == L"select") {
            SendMessageW(EditPart(Control(window, std::stoi(argument))), EM_SETSEL, 0, -1);
        } else if (command == L"state") {
            result = State(Control(window, std::stoi(argument)));
        } else if (command == L"pixel") {
            result = Pixel(Control(window, std::stoi(argument)));
        } else if (command == L"choose") {
            Choose(Control(window, std::stoi(argument)), argc > 3 ? Utf8FromWide(argv[3]) : "");
        } else if (command == L"settext") {
            const std::wstring text = argc > 3 ? argv[3] : L"";
            SendMessageW(Control(window, std::stoi(argument)), WM_SETTEXT, 0,
                         reinterpret_cast<LPARAM>(text.c_str()));
        } else if (command == L"clipboard") {
            SetClipboard(argument);
        } else if (command == L"dialog") {
            result = Dialog(window, argument != "now");
        } else if (command == L"dpichanged") {
            SendDpiChanged(window, static_cast<UINT>(std::stoi(argument)),
                           argc > 3 ? std::stoi(argv[3])
                                    : static_cast<int>(GetDpiForWindow(window)));
        } else if (command == L"command") {
            PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(std::stoi(argument)), 0);
        } else if (command == L"close") {
            PostMessageW(window, WM_CLOSE, 0, 0);
        } else {
            std::cerr << "unknown command\n";
            return 2;
        }
    } catch (const std::exception& error) {
        std::cerr << "inspector: " << error.what() << '\n';
        return 2;
    }
    std::cout << result.dump() << '\n';
    return 0;
}
