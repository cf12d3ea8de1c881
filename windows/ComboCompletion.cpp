#include "ComboCompletion.h"

#include "WindowText.h"

#include <commctrl.h>
#include <optional>
#include <string>

namespace vardel::win32 {
namespace {

constexpr UINT_PTR kSubclassId = 1;

struct TEditState {
    std::wstring Text;
    DWORD SelectionStart = 0;
    DWORD SelectionEnd = 0;
};

TEditState StateOf(HWND edit) {
    TEditState state;
    state.Text = WindowText(edit);
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&state.SelectionStart),
                 reinterpret_cast<LPARAM>(&state.SelectionEnd));
    return state;
}

std::wstring ItemText(HWND comboBox, int index) {
    const auto length = SendMessageW(comboBox, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(comboBox, CB_GETLBTEXT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// The first entry that begins with the text, case ignored.
std::optional<int> FirstEntryStartingWith(HWND comboBox, const std::wstring& text) {
    const auto count = static_cast<int>(SendMessageW(comboBox, CB_GETCOUNT, 0, 0));
    for (int index = 0; index < count; ++index) {
        const std::wstring entry = ItemText(comboBox, index);
        if (entry.size() >= text.size() &&
            CompareStringOrdinal(entry.data(), static_cast<int>(text.size()), text.data(),
                                 static_cast<int>(text.size()), TRUE) == CSTR_EQUAL) {
            return index;
        }
    }
    return std::nullopt;
}

// Completes the text that typing `typed` over the selection would make; false when no entry
// begins with it.
bool Complete(HWND edit, HWND comboBox, wchar_t typed) {
    const TEditState state = StateOf(edit);
    const std::wstring wanted =
        state.Text.substr(0, state.SelectionStart) + typed + state.Text.substr(state.SelectionEnd);
    const auto index = FirstEntryStartingWith(comboBox, wanted);
    if (!index) {
        return false;
    }
    SendMessageW(comboBox, CB_SETCURSEL, static_cast<WPARAM>(*index), 0);
    SendMessageW(edit, EM_SETSEL, wanted.size(),
                 static_cast<LPARAM>(ItemText(comboBox, *index).size()));
    // A completion chooses the entry: the owner hears of it as of a choice from the list, which
    // CB_SETCURSEL alone does not tell.
    SendMessageW(GetParent(comboBox), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(comboBox), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(comboBox));
    return true;
}

// After an edit, no entry stays selected: the combo box forgets its selection, which also empties
// its edit part, so the edited text and selection are put back.
void SelectNothingKeepingText(HWND edit, HWND comboBox) {
    const TEditState state = StateOf(edit);
    if (SendMessageW(comboBox, CB_GETCURSEL, 0, 0) == CB_ERR) {
        return;
    }
    SendMessageW(comboBox, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetWindowTextW(edit, state.Text.c_str());
    SendMessageW(edit, EM_SETSEL, state.SelectionStart, static_cast<LPARAM>(state.SelectionEnd));
}

LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR /*id*/,
                          DWORD_PTR data) {
    auto* const comboBox = reinterpret_cast<HWND>(data);
    switch (message) {
    case WM_CHAR: {
        const auto typed = static_cast<wchar_t>(wParam);
        if (typed == L'\r' || typed == L'\n') {
            return 0; // nothing to confirm: the selection is already made
        }
        const bool printable = typed >= L' ' && typed != 0x7F;
        if (printable && Complete(edit, comboBox, typed)) {
            return 0;
        }
        const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
        if (printable || typed == L'\b') {
            SelectNothingKeepingText(edit, comboBox);
        }
        return result;
    }
    case WM_KEYDOWN:
        if (wParam == VK_DELETE) {
            const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
            SelectNothingKeepingText(edit, comboBox);
            return result;
        }
        break;
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR: {
        const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
        SelectNothingKeepingText(edit, comboBox);
        return result;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(edit, EditProc, kSubclassId);
        break;
    default:
        break;
    }
    return DefSubclassProc(edit, message, wParam, lParam);
}

} // namespace

void CompleteTypedText(HWND comboBox) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    if (GetComboBoxInfo(comboBox, &info) != 0 && info.hwndItem != nullptr) {
        SetWindowSubclass(info.hwndItem, EditProc, kSubclassId,
                          reinterpret_cast<DWORD_PTR>(comboBox));
    }
}

} // namespace vardel::win32
