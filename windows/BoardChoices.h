#pragma once

#include <string>

namespace vardel::win32 {

// What the user chose in the Board dialog, kept for the next time: the user's settings under
// HKEY_CURRENT_USER\Software\Vardel\Board, never the form's. What the boot loader does is asked
// afresh each time it matters, never kept.
struct TBoardChoices {
    std::string Programmer;
    std::string Port;
    std::string Part;
    std::string Baud; // as typed; empty for the programmer's own
};

// The choices kept, with empty ones for what was never kept.
TBoardChoices LoadBoardChoices();
void SaveBoardChoices(const TBoardChoices& choices);

// Whether avrdude's messages were last shown, under the same key.
bool LoadMessagesShown();
void SaveMessagesShown(bool shown);

} // namespace vardel::win32
