#pragma once

#include <windows.h>

namespace vardel::win32 {

// The window procedure's work for a window an object stands for: the object comes with
// WM_NCCREATE's create parameters and is kept in the window's user data; every message goes to
// its `dispatch`; at WM_NCDESTROY, the last message, the window lets go of it and its `handle`
// becomes null, so that a message after it never reaches an object that may be gone.
template <class Owner>
LRESULT OwnedWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                           HWND Owner::*handle, LRESULT (Owner::*dispatch)(UINT, WPARAM, LPARAM)) {
    if (message == WM_NCCREATE) {
        auto* created =
            static_cast<Owner*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        created->*handle = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (owner == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        owner->*handle = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return (owner->*dispatch)(message, wParam, lParam);
}

// WM_ACTIVATE of a window that is no dialog but keeps the keyboard focus as one: the control that
// had it when the window was left has it again when the window is back.
inline void KeepFocusAcrossActivation(HWND window, WPARAM wParam, HWND& lastFocus) {
    if (LOWORD(wParam) == WA_INACTIVE) {
        if (HWND focus = GetFocus(); focus != nullptr && IsChild(window, focus) != 0) {
            lastFocus = focus;
        }
    } else if (lastFocus != nullptr) {
        SetFocus(lastFocus);
    }
}

// WM_NEXTDLGCTL, as a dialog procedure takes it for a window that is no dialog but runs through
// IsDialogMessage, which sends it for a label's access key: with `lParam` set, `wParam` is the
// control to focus; else the focus moves to the next tab stop (the previous one for a `wParam`
// that is not zero). An entry's text is selected, as a dialog selects it.
inline void MoveFocus(HWND window, WPARAM wParam, LPARAM lParam) {
    HWND target = LOWORD(lParam) != 0
                      ? reinterpret_cast<HWND>(wParam)
                      : GetNextDlgTabItem(window, GetFocus(), wParam != 0 ? TRUE : FALSE);
    if (target == nullptr) {
        return;
    }
    SetFocus(target);
    if ((SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0) {
        SendMessageW(target, EM_SETSEL, 0, -1);
    }
}

} // namespace vardel::win32
