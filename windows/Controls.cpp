/*
 * Passes the form's control calls on to Win32 windows, turning UTF-8 text to wide and back on the
 * way; the memo keeps its own lines and rewrites its whole window from them after each change.
 */
#include "Controls.h"

#include "ComboCompletion.h"
#include "WindowText.h"
#include "platform/windows/WideText.h"

namespace vardel::win32 {

std::string TEdit::Text() const {
    return Utf8FromWide(WindowText(handle_));
}

void TEdit::SetText(const std::string& text) {
    SetWindowTextW(handle_, WideFromUtf8(text).c_str());
}

void TEdit::SetColor(TColor color) {
    color_ = color;
    InvalidateRect(handle_, nullptr, TRUE);
}

TComboBox::TComboBox(HWND handle)
    : handle_(handle) {
    CompleteTypedText(handle_);
}

std::int32_t TComboBox::ItemIndex() const {
    return static_cast<std::int32_t>(SendMessageW(handle_, CB_GETCURSEL, 0, 0));
}

void TMemo::Clear() {
    lines_.clear();
    CopyLinesToWindow();
}

void TMemo::Add(std::string_view line) {
    lines_.emplace_back(line);
    CopyLinesToWindow();
}

void TMemo::CopyLinesToWindow() {
    // Made on the first Clear or Add; after a null from create_, the next call tries again.
    if (handle_ == nullptr) {
        handle_ = create_();
    }
    SetWindowTextW(handle_, WideFromUtf8(Text()).c_str());
}

} // namespace vardel::win32
