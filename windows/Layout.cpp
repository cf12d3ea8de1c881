/*
 * Turns design lengths at 96 pixels per inch into pixels at a given density, and sizes windows,
 * combo boxes and fonts. Where a computed size may be off, in FitClientArea and SetClosedHeight,
 * it is set, measured and corrected by the difference, at most three times. Most functions take
 * the density as an argument; WindowDpi is there to supply it.
 */
#include "Layout.h"

#include <algorithm>

namespace vardel::win32 {
namespace {

// The per-monitor functions of Windows 10 (1607), looked up so that older systems still start.
template <class Function> Function* User32Function(const char* name) {
    // user32.dll is already loaded here, so its handle is only looked up; a function it lacks
    // gives null, which the callers test before using it.
    static HMODULE user32 = GetModuleHandleW(L"user32.dll");
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the documented signature
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

} // namespace

UINT WindowDpi(HWND window) {
    static auto* const getDpiForWindow = User32Function<UINT WINAPI(HWND)>("GetDpiForWindow");
    if (getDpiForWindow != nullptr) {
        return getDpiForWindow(window);
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return static_cast<UINT>(dpi);
}

RECT FrameFor(SIZE client, DWORD style, DWORD exStyle, bool menu, UINT dpi) {
    static auto* const adjustForDpi =
        User32Function<BOOL WINAPI(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
    RECT frame{0, 0, client.cx, client.cy};
    if (adjustForDpi != nullptr) {
        adjustForDpi(&frame, style, menu ? TRUE : FALSE, exStyle, dpi);
    } else {
        AdjustWindowRectEx(&frame, style, menu ? TRUE : FALSE, exStyle);
    }
    return frame;
}

void FitClientArea(HWND window, SIZE client, UINT dpi) {
    const auto style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE));
    const RECT frame = FrameFor(client, style, exStyle, GetMenu(window) != nullptr, dpi);
    SIZE size{frame.right - frame.left, frame.bottom - frame.top};
    // Example: 400 high is wanted, but the menu bar wraps and 380 is measured; the outer height
    // grows by 20 and is measured again. The limit ends the loop when a size cannot be reached,
    // such as one below the system's minimum.
    for (int attempt = 0; attempt < 3; ++attempt) {
        SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT measured{};
        GetClientRect(window, &measured);
        const SIZE error{client.cx - measured.right, client.cy - measured.bottom};
        if (error.cx == 0 && error.cy == 0) {
            return;
        }
        size.cx += error.cx;
        size.cy += error.cy;
    }
}

void KeepOnMonitor(HWND window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor) == 0) {
        return;
    }
    const RECT area = monitor.rcWork;
    RECT frame{};
    GetWindowRect(window, &frame);
    // With a work area from 0 to 1920, a 400 wide window at 1800 moves to 1520. One wider than the
    // area starts at the area's left edge, since max is applied last.
    const int left =
        std::max(area.left, std::min(frame.left, area.right - (frame.right - frame.left)));
    const int top =
        std::max(area.top, std::min(frame.top, area.bottom - (frame.bottom - frame.top)));
    if (left != frame.left || top != frame.top) {
        SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

int Scaled(int length, UINT dpi) {
    return MulDiv(length, static_cast<int>(dpi), kDesignDpi);
}

RECT Scaled(const TDesignRect& bounds, UINT dpi) {
    const int left = Scaled(bounds.Left, dpi);
    const int top = Scaled(bounds.Top, dpi);
    // Width and height are scaled on their own, so equal controls stay equal wherever they stand:
    // at 144, left 5 and width 75 give 8 and 113, so right is 121, where scaling 80 at once would
    // give 120.
    return {left, top, left + Scaled(bounds.Width, dpi), top + Scaled(bounds.Height, dpi)};
}

void SetClosedHeight(HWND comboBox, int height) {
    auto field = static_cast<int>(SendMessageW(comboBox, CB_GETITEMHEIGHT, WPARAM(-1), 0));
    for (int attempt = 0; attempt < 3; ++attempt) {
        RECT rect{};
        GetWindowRect(comboBox, &rect);
        const int error = height - (rect.bottom - rect.top);
        if (error == 0) {
            return;
        }
        // The last value set is corrected, not read back: if 21 is wanted and 24 measured, a field
        // of 18 becomes 15. It never goes below 1.
        field = std::max(1, field + error);
        SendMessageW(comboBox, CB_SETITEMHEIGHT, WPARAM(-1), field);
    }
}

namespace {

HFONT CreateFontOf(const wchar_t* face, int pixels, BYTE pitchAndFamily, LONG weight = FW_NORMAL) {
    LOGFONTW font{};
    font.lfHeight = -pixels; // character height, without leading
    font.lfWeight = weight;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    font.lfPitchAndFamily = pitchAndFamily;
    wcscpy_s(font.lfFaceName, face);
    return CreateFontIndirectW(&font);
}

} // namespace

// The caller owns the font and has to delete it once no control uses it.
HFONT CreateDesignFont(UINT dpi, LONG weight) {
    return CreateFontOf(L"Tahoma", Scaled(kDesignFontHeight, dpi), DEFAULT_PITCH, weight);
}

HFONT CreateFixedPitchFont(UINT dpi) {
    return CreateFontOf(L"Courier New", Scaled(kFixedPitchFontHeight, dpi),
                        FIXED_PITCH | FF_MODERN);
}

} // namespace vardel::win32
