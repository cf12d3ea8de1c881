#pragma once

#include "ExceptionHandler.h"

#include <windows.h>

#include <functional>
#include <string_view>

namespace vardel::win32 {

// avrdude's messages in a board dialog: behind a toggle that is remembered across starts, with
// buttons that copy them or save them to a file. Its controls take the identifiers from `first`
// on, in their tab order: the toggle, Copy, Save…, the messages.
class TMessagesPanel {
public:
    static constexpr int kControls = 4;

    // Creates the controls in `dialog`, shown or hidden as last left; `resized` is called when
    // the toggle changes the panel's height. Errors of saving go to `errors`.
    TMessagesPanel(HWND dialog, int first, IExceptionHandler& errors,
                   std::function<void()> resized);

    // The dialog's font for the toggle and the buttons; the messages in `fixedFont`, whose
    // columns avrdude's progress bars are drawn in.
    void SetFonts(HFONT font, HFONT fixedFont);
    // Places the panel from `top` across `width` at `dpi`; the top of what follows it.
    [[nodiscard]] int Place(int left, int top, int width, UINT dpi) const;
    // A command of one of the panel's controls; false for another control's.
    bool Command(int id, int code);

    void Clear() const;
    void Append(std::string_view piece) const;

private:
    [[nodiscard]] HWND Item(int offset) const { return GetDlgItem(dialog_, first_ + offset); }
    void Show(bool shown);

    HWND dialog_;
    int first_;
    IExceptionHandler& errors_;
    std::function<void()> resized_;
    HFONT font_ = nullptr;
    HFONT fixedFont_ = nullptr;
};

} // namespace vardel::win32
