#pragma once

#include <windows.h>

#include <string>

namespace vardel {

// The system's text for an error code, in the user's language, without its line break.
std::string SystemErrorText(DWORD error);

} // namespace vardel
