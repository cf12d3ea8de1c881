/*
 * Shows avrdude's messages in a read-only box inside a dialog, with a toggle that hides it and
 * buttons that copy or save its text. The box itself is the only store of the messages: Append
 * adds to its text, and Copy and Save read it back from there. SetFonts has to come before Place,
 * which measures captions and lines with those fonts. Clicks arrive through Command, and a change
 * of the toggle goes back out through resized_, so that the dialog can be laid out again.
 */
#include "MessagesPanel.h"

#include "AccessibleName.h"
#include "BoardChoices.h"
#include "DialogControls.h"
#include "Layout.h"
#include "TextExport.h"
#include "WindowText.h"

#include <algorithm>
#include <commctrl.h>
#include <utility>

namespace vardel::win32 {
namespace {

// Added to first_, these give the control identifiers: with first_ at 100, Save is 102. Their
// number must equal kControls, by which Command knows its own.
enum TOffset : int { kToggle, kCopy, kSave, kText };

// The layout, in pixels at 96 pixels per inch; the texts' heights follow their fonts.
constexpr int kGap = 6;
constexpr int kButtonHeight = 23;
constexpr int kMinimumButtonWidth = 75;
constexpr int kButtonPadding = 18;
constexpr int kCheckHeight = 17;
constexpr int kCheckPadding = 22;
constexpr int kLines = 8;

} // namespace

TMessagesPanel::TMessagesPanel(HWND dialog, int first, IExceptionHandler& errors,
                               std::function<void()> resized)
    : dialog_(dialog)
    , first_(first)
    , errors_(errors)
    , resized_(std::move(resized)) {
    const auto add = [this](int offset, const wchar_t* className, const wchar_t* text, DWORD style,
                            DWORD exStyle = 0) {
        return CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                               dialog_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(first_ + offset)),
                               GetModuleHandleW(nullptr), nullptr);
    };
    constexpr DWORD button = WS_TABSTOP | BS_PUSHBUTTON;
    add(kToggle, WC_BUTTONW, L"Show avrdude's &messages", WS_TABSTOP | BS_AUTOCHECKBOX);
    SetAccessibleName(add(kCopy, WC_BUTTONW, L"&Copy", button), L"Copy avrdude's messages");
    SetAccessibleName(add(kSave, WC_BUTTONW, L"Sa&ve\u2026", button), L"Save avrdude's messages");
    // Read-only, to be selected and copied; the lines wrap at the box's edge.
    SetAccessibleName(add(kText, WC_EDITW, L"",
                          WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                          WS_EX_CLIENTEDGE),
                      L"avrdude's messages");
    const bool shown = LoadMessagesShown();
    // Setting the check this way sends no click, so resized_ is not called during construction.
    CheckDlgButton(dialog_, first_ + kToggle, shown ? BST_CHECKED : BST_UNCHECKED);
    for (const int offset : {kCopy, kSave, kText}) {
        ShowWindow(Item(offset), shown ? SW_SHOWNA : SW_HIDE);
    }
}

// The fonts are only borrowed: they must outlive their use by the controls and by Place.
void TMessagesPanel::SetFonts(HFONT font, HFONT fixedFont) {
    font_ = font;
    fixedFont_ = fixedFont;
    for (const int offset : {kToggle, kCopy, kSave}) {
        SendMessageW(Item(offset), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    SendMessageW(Item(kText), WM_SETFONT, reinterpret_cast<WPARAM>(fixedFont), TRUE);
}

// Example at 96 with top 100: the button row takes 23 and the gap 6, so a hidden box gives 129. A
// shown one with 14 pixel lines and a 2 pixel edge is 8 * 14 + 8 = 120 high, and with its gap the
// result is 255.
int TMessagesPanel::Place(int left, int top, int width, UINT dpi) const {
    const auto scaled = [dpi](int length) {
        return Scaled(length, dpi);
    };
    const auto place = [this](int offset, int x, int y, int w, int h) {
        SetWindowPos(Item(offset), nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    const auto captionWidth = [this](int offset) {
        return Measured(dialog_, font_, WindowText(Item(offset))).cx;
    };
    const auto buttonWidth = [&](int offset) {
        // A caption 50 wide gives the minimum of 75, one 60 wide gives 78.
        return std::max<int>(scaled(kMinimumButtonWidth),
                             captionWidth(offset) + scaled(kButtonPadding));
    };
    const int gap = scaled(kGap);
    const int buttonHeight = scaled(kButtonHeight);
    const int right = left + width;
    place(kToggle, left, top + (buttonHeight - scaled(kCheckHeight)) / 2,
          captionWidth(kToggle) + scaled(kCheckPadding), scaled(kCheckHeight));
    const int saveWidth = buttonWidth(kSave);
    const int copyWidth = buttonWidth(kCopy);
    place(kSave, right - saveWidth, top, saveWidth, buttonHeight);
    place(kCopy, right - saveWidth - gap - copyWidth, top, copyWidth, buttonHeight);
    top += buttonHeight + gap;
    if (IsWindowVisible(Item(kText)) != 0) {
        const int boxBorder = 2 * GetSystemMetricsForDpi(SM_CXEDGE, dpi) + scaled(4);
        const int height = kLines * LineOf(dialog_, fixedFont_).cy + boxBorder;
        place(kText, left, top, width, height);
        top += height + gap;
    }
    return top;
}

bool TMessagesPanel::Command(int id, int code) {
    if (id < first_ || id >= first_ + kControls) {
        return false;
    }
    if (code != BN_CLICKED) {
        return true;
    }
    switch (id - first_) {
    case kToggle: {
        // An automatic check box has already changed its state when the click is reported.
        const bool shown = IsDlgButtonChecked(dialog_, id) == BST_CHECKED;
        Show(shown);
        SaveMessagesShown(shown);
        break;
    }
    case kCopy:
        CopyToClipboard(dialog_, WindowText(Item(kText)));
        break;
    case kSave:
        try {
            SaveTextAs(dialog_, "avrdude's messages", L"avrdude-messages.txt",
                       WindowText(Item(kText)));
        } catch (...) {
            errors_.HandleException(std::current_exception());
        }
        break;
    default:
        break;
    }
    return true;
}

void TMessagesPanel::Clear() const {
    SetWindowTextW(Item(kText), L"");
}

void TMessagesPanel::Append(std::string_view piece) const {
    HWND text = Item(kText);
    const auto end = static_cast<WPARAM>(GetWindowTextLengthW(text));
    // An empty selection at the end makes the replacement an insertion there, and FALSE keeps it
    // out of the undo buffer. EditText keeps a closing line end here, so that the next piece
    // starts on a new line.
    SendMessageW(text, EM_SETSEL, end, static_cast<LPARAM>(end));
    SendMessageW(text, EM_REPLACESEL, FALSE,
                 reinterpret_cast<LPARAM>(EditText(piece, true).c_str()));
}

void TMessagesPanel::Show(bool shown) {
    for (const int offset : {kCopy, kSave, kText}) {
        ShowWindow(Item(offset), shown ? SW_SHOWNA : SW_HIDE);
    }
    // Called after the controls have changed, as Place looks at the box's visibility to find the
    // height.
    resized_();
}

} // namespace vardel::win32
