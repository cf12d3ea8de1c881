#pragma once

#include <windows.h>

namespace vardel::win32 {

// Makes the edit part of a CBS_DROPDOWN combo box complete what is typed: on each typed character
// the first entry from the top that begins with the resulting text, case ignored, is selected and
// shown with the completed tail selected, and the owner told with CBN_SELCHANGE. A character that
// completes nothing goes in as typed; it, Backspace, Delete, cutting and pasting leave no entry
// selected. Return does nothing.
void CompleteTypedText(HWND comboBox);

} // namespace vardel::win32
