/*
 * Builds the menu bar from two popup menus, each filled before it is hung on the bar by its
 * handle; from then on the popups belong to the bar and are destroyed with it.
 */
#include "MainMenu.h"

namespace vardel::win32 {

HMENU CreateMainMenu() {
    HMENU file = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, kMenuExit, L"E&xit");
    HMENU board = CreatePopupMenu();
    AppendMenuW(board, MF_STRING, kMenuWriteToBoard, L"&Write to board\u2026");
    AppendMenuW(board, MF_STRING, kMenuReadBoard, L"&Read board\u2026");
    AppendMenuW(board, MF_STRING, kMenuRestoreBackup, L"Re&store a backup\u2026");
    AppendMenuW(board, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(board, MF_STRING, kMenuProductionRun, L"&Production run\u2026");
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(board), L"&Board");
    return bar;
}

} // namespace vardel::win32
