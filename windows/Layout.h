#pragma once

#include "FormDesign.h"

#include <windows.h>

namespace vardel::win32 {

inline constexpr int kDesignDpi = 96;
inline constexpr int kDesignFontHeight = 11; // Tahoma 8 pt at 96 pixels per inch

// A design length at the given density: multiplied, then divided, rounded as MulDiv rounds.
int Scaled(int length, UINT dpi);
RECT Scaled(const TDesignRect& bounds, UINT dpi);

// The density of the monitor the window is on. Windows before 10 (1607) know only the system's.
UINT WindowDpi(HWND window);

// The frame of a window whose client area is `client` at the given density.
RECT FrameFor(SIZE client, DWORD style, DWORD exStyle, UINT dpi);

// The window's font at the given density: Tahoma, regular, 11 pixels at 96 pixels per inch.
HFONT CreateDesignFont(UINT dpi);

} // namespace vardel::win32
