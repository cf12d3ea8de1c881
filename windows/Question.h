#pragma once

#include "board/BoardDialogModel.h"

#include <windows.h>

namespace vardel::win32 {

// Asks `question` in a box owned by `owner`, its caption the owner's, with the question's own
// words on its two buttons; true for Yes. No is the default, and Escape answers No.
bool Ask(HWND owner, const TDialogQuestion& question);

} // namespace vardel::win32
