#pragma once

#include <windows.h>

namespace vardel::win32 {

// The commands of the window's menu bar. They lie above the controls' identifiers.
enum TMenuCommand : UINT {
    kMenuExit = 40001,
    kMenuWriteToBoard,
    kMenuReadBoard,
};

// The menu bar above the form: File with Exit, Board with Write to board… and Read board….
HMENU CreateMainMenu();

} // namespace vardel::win32
