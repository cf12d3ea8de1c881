#pragma once

#include <windows.h>

namespace vardel::win32 {

// Gives a control the name a screen reader announces for it: the control answers WM_GETOBJECT
// for its client area with the system's own accessible object, renamed. Of a combo box, the edit
// part is named too, since it is what has the keyboard focus. `name` must outlive the control.
void SetAccessibleName(HWND control, const wchar_t* name);

} // namespace vardel::win32
