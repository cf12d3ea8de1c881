#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vardel::win32 {

// What the user chose in the Board dialog, kept for the next time: the user's settings under
// HKEY_CURRENT_USER\Software\Vardel\Board, never the form's.
struct TBoardChoices {
    std::string Programmer;
    std::string Port;
    std::string Part;
    std::string Baud; // as typed; empty for the programmer's own
    bool BootLoaderWritesEeprom = false;
};

// The choices kept, with empty ones for what was never kept.
TBoardChoices LoadBoardChoices();
void SaveBoardChoices(const TBoardChoices& choices);

} // namespace vardel::win32
