#include "Layout.h"

namespace vardel::win32 {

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
