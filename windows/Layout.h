#pragma once

#include "FormDesign.h"

#include <windows.h>

namespace vardel::win32 {

inline constexpr int kDesignDpi = 96;
inline constexpr int kDesignFontHeight = 11;     // Tahoma 8 pt at 96 pixels per inch
inline constexpr int kFixedPitchFontHeight = 12; // Courier New 9 pt at 96 pixels per inch

// A design length at the given density: multiplied, then divided, rounded as MulDiv rounds.
int Scaled(int length, UINT dpi);
RECT Scaled(const TDesignRect& bounds, UINT dpi);

// The density of the monitor the window is on. Windows before 10 (1607) know only the system's.
UINT WindowDpi(HWND window);

// The frame of a window whose client area is `client` at the given density, with or without a
// menu bar of one row.
RECT FrameFor(SIZE client, DWORD style, DWORD exStyle, bool menu, UINT dpi);

// Sizes the window, at its place, so that its client area is exactly `client`: the frame as
// FrameFor gives it, corrected by what is measured (a menu bar can wrap to more rows, and its
// height need not follow the density as the frame's does).
void FitClientArea(HWND window, SIZE client, UINT dpi);

// Moves the window as little as needed to lie whole in its monitor's work area, where it fits.
void KeepOnMonitor(HWND window);

// Makes the closed combo box exactly `height` high. Its height follows the selection field's, by
// an offset that differs between systems (and between what the field's height reads and what it
// is set to), so it is corrected by what is measured.
void SetClosedHeight(HWND comboBox, int height);

// The window's font at the given density: Tahoma, 11 pixels at 96 pixels per inch, regular or of
// the weight given.
HFONT CreateDesignFont(UINT dpi, LONG weight = FW_NORMAL);

// A fixed-pitch font at the given density, for text in columns: Courier New, regular, 12 pixels
// at 96 pixels per inch.
HFONT CreateFixedPitchFont(UINT dpi);

} // namespace vardel::win32
