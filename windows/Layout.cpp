#include "Layout.h"

namespace vardel::win32 {
namespace {

// The per-monitor functions of Windows 10 (1607), looked up so that older systems still start.
template <class Function> Function* User32Function(const char* name) {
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

RECT FrameFor(SIZE client, DWORD style, DWORD exStyle, UINT dpi) {
    static auto* const adjustForDpi =
        User32Function<BOOL WINAPI(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
    RECT frame{0, 0, client.cx, client.cy};
    if (adjustForDpi != nullptr) {
        adjustForDpi(&frame, style, FALSE, exStyle, dpi);
    } else {
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    }
    return frame;
}

int Scaled(int length, UINT dpi) {
    return MulDiv(length, static_cast<int>(dpi), kDesignDpi);
}

RECT Scaled(const TDesignRect& bounds, UINT dpi) {
    const int left = Scaled(bounds.Left, dpi);
    const int top = Scaled(bounds.Top, dpi);
    return {left, top, left + Scaled(bounds.Width, dpi), top + Scaled(bounds.Height, dpi)};
}

HFONT CreateDesignFont(UINT dpi) {
    LOGFONTW font{};
    font.lfHeight = -Scaled(kDesignFontHeight, dpi); // character height, without leading
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    wcscpy_s(font.lfFaceName, L"Tahoma");
    return CreateFontIndirectW(&font);
}

} // namespace vardel::win32
