#pragma once

#include <windows.h>

namespace vardel::win32 {

// The commands of the window's menu bar. They lie above the controls' identifiers.
enum TMenuCommand : UINT {
    kMenuExit = 40001,
    kMenuWriteToBoard,
    kMenuReadBoard,
    kMenuRestoreBackup,
    kMenuProductionRun,
};

// The menu bar above the form: File with Exit, Board with Write to board…, Read board…, Restore a
// backup… and Production run….
HMENU CreateMainMenu();

} // namespace vardel::win32
