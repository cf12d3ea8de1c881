#pragma once

#include <span>

namespace vardel::win32 {

enum class TControlKind { Bevel, Label, ComboBox, Edit, Button, Memo };

// A rectangle of the design, in pixels at 96 pixels per inch.
struct TDesignRect {
    int Left;
    int Top;
    int Width;
    int Height;
};

// One control of the window as the form describes it.
struct TControlDesign {
    const wchar_t* Name;
    const wchar_t* Text;                   // caption, entry text or the line buffer's first line
    const wchar_t* AccessibleName;         // what a screen reader calls an input, else empty
    std::span<const wchar_t* const> Items; // the entries of a list
    TDesignRect Bounds;
    TControlKind Kind;
    int ItemIndex; // the initially selected entry of a list, else -1
    int TabOrder;  // position in the tab order, -1 for none
    bool Visible;
};

// The window: its caption, client size and controls in the order they are created.
struct TFormDesign {
    const wchar_t* Caption;
    int Width;
    int Height;
    std::span<const TControlDesign> Controls;
};

} // namespace vardel::win32
