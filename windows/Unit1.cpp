/*
 * Builds a window from a table of control descriptions, lays it out for the current density and
 * routes its messages to the Generate command and to two dialogs made on first use. The
 * constructor creates the window, and CreateControls then records each control in children_, which
 * Layout and Place go through again when the density changes. Edits post one message back to the
 * window, which passes the news to the Board dialog. That dialog calls back into ShowBoardRun,
 * which shows or hides the status text and refits the client area. Closing needs the consent of
 * both dialogs, and the window's destruction posts the quit message.
 */
#include "Unit1.h"

#include "AccessibleName.h"
#include "Layout.h"
#include "MainMenu.h"
#include "OwnedWindow.h"
#include "WindowText.h"
#include "config/ControlNames.h"
#include "config/GenerateCommand.h"
#include "config/HexReader.h"
#include "platform/windows/WideText.h"

#include <algorithm>
#include <commctrl.h>
#include <stdexcept>

namespace vardel::win32 {
namespace {

constexpr const wchar_t* kWindowClass = L"TForm1";
// A tool window (small caption, close box only) that is not resizable and has its own taskbar
// button.
constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW | WS_EX_APPWINDOW;
// Control identifiers start above IDOK and IDCANCEL, which Return and Esc send: neither may press
// Button1.
constexpr int kFirstControlId = 100;
// Used twice: as the list's minimum of visible entries, and in Place for the room below the closed
// box.
constexpr int kVisibleListEntries = 8;
// Below the form's controls, whose identifiers are counted up from kFirstControlId.
constexpr int kBoardStatusId = 99;
// In the WM_APP range, which Windows leaves to applications, so no system message arrives under
// this number.
constexpr UINT kSettingsChangedMessage = WM_APP + 10;
// In the design's unscaled units, so it goes through Scaled before it is added to pixels.
constexpr int kStatusMargin = 8;

void RegisterWindowClass(HINSTANCE instance, WNDPROC windowProc) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpszClassName = kWindowClass;
    windowClass.hInstance = instance;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system color brush belongs to the system, so nothing here deletes it.
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.hIcon = LoadIconW(instance, L"MAINICON");
    windowClass.hIconSm = static_cast<HICON>(
        LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                   GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    // The result is not looked at here: without a registered class CreateWindowExW fails, and the
    // constructor throws on the null handle_.
    RegisterClassExW(&windowClass);
}

// What CreateWindowExW has to know about a kind of control; the caption, identifier and bounds
// come from elsewhere.
struct TChildClass {
    const wchar_t* ClassName;
    DWORD Style;
    DWORD ExStyle;
};

TChildClass ClassOf(TControlKind kind) {
    constexpr DWORD child = WS_CHILD | WS_VISIBLE;
    switch (kind) {
    case TControlKind::Bevel:
        return {WC_STATICW, child | SS_ETCHEDFRAME, 0};
    case TControlKind::Label:
        // One line, as the form's labels are: a label never breaks its caption, so nothing of it
        // goes to a second line that its height cuts off.
        return {WC_STATICW, child | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0};
    // CBS_DROPDOWN keeps an entry field in which any text can be typed, so the text need not be
    // one of the list's items.
    case TControlKind::ComboBox:
        return {WC_COMBOBOXW, child | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0};
    // ES_NUMBER refuses typed characters other than digits, but pasted text can still contain
    // them.
    case TControlKind::Edit:
        return {WC_EDITW, child | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case TControlKind::Button:
        return {WC_BUTTONW, child | WS_TABSTOP | BS_PUSHBUTTON, 0};
    // The one kind without WS_VISIBLE: its window starts hidden.
    case TControlKind::Memo:
        return {WC_EDITW,
                WS_CHILD | WS_TABSTOP | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE | ES_AUTOHSCROLL |
                    ES_AUTOVSCROLL,
                WS_EX_CLIENTEDGE};
    }
    return {WC_STATICW, child, 0};
}

// The size of a label's caption in one line, as the form's own labels measure themselves to size
// to their text, and a space more: Wine draws some captions at 120 dpi a few pixels wider than it
// measures them, which cut off their colons ("Stepper Mode:", "Acceleration:").
SIZE TextExtent(HWND control, HFONT font) {
    std::wstring text = WindowText(control) + L" ";
    RECT bounds{};
    HDC dc = GetDC(control);
    HGDIOBJ previous = SelectObject(dc, font);
    // DT_CALCRECT draws nothing and only grows the empty rectangle to the text. DT_NOPREFIX
    // matches the label's SS_NOPREFIX, so an ampersand is measured as the character it is drawn
    // as.
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &bounds,
              DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

} // namespace

// Both references are kept, so the design and the handler must outlive the form.
TForm1::TForm1(const TFormDesign& design, IExceptionHandler& exceptionHandler)
    : design_(design)
    , exceptionHandler_(exceptionHandler) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    RegisterWindowClass(instance, &TForm1::WindowProc);
    // The window system chooses the place; the size follows once the density is known.
    CreateWindowExW(kExStyle, kWindowClass, design_.Caption, kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, nullptr, CreateMainMenu(), instance, this);
    // The handle is not taken from CreateWindowExW's result: WindowProc hands handle_ to
    // OwnedWindowMessage, which sets it while the window is being created.
    if (handle_ == nullptr) {
        throw std::runtime_error("the window cannot be created");
    }
    // A constructor that throws gets no destructor call, so the handler below releases by hand
    // what ~TForm1 would have released.
    try {
        CreateControls();
    } catch (...) {
        // The window must not outlive the form it calls, also not while the error is shown; cut
        // it off first, so that its destruction does not end the message loop either.
        SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
        DestroyWindow(handle_);
        handle_ = nullptr;
        DeleteObject(font_);
        DeleteObject(red_);
        throw;
    }
}

// Identifiers follow the order of the design and count a memo too, although its window comes
// later: the third control gets 102 whatever its kind. The handles are still without size or font
// until Layout runs at the end.
void TForm1::CreateControls() {
    red_ = CreateSolidBrush(RGB(255, 0, 0));

    int id = kFirstControlId;
    for (const auto& control : design_.Controls) {
        HWND child = control.Kind == TControlKind::Memo ? nullptr : CreateChild(control, id);
        // The record points into design_.Controls, another reason why the design must outlive the
        // form.
        children_.push_back({&control, child});
        const std::wstring name = control.Name;
        switch (control.Kind) {
        case TControlKind::ComboBox:
            lists_.emplace(name, std::make_unique<TComboBox>(child));
            break;
        case TControlKind::Edit:
            entries_.emplace(name, std::make_unique<TEdit>(child));
            break;
        case TControlKind::Button:
            Button1 = child;
            break;
        case TControlKind::Memo: {
            // The callable keeps the index and not a reference, because a later push_back can move
            // the elements of children_.
            const std::size_t index = children_.size() - 1;
            // Layout skips a child whose handle is null, so the memo's window is placed here, with
            // the font and density of the moment it is made. Storing the handle lets later layouts
            // reach it.
            Memo1 = std::make_unique<TMemo>(Utf8FromWide(control.Text), [this, index, id] {
                children_[index].Handle = CreateChild(*children_[index].Design, id);
                Place(children_[index]);
                return children_[index].Handle;
            });
            break;
        }
        default:
            break;
        }
        ++id;
    }
    // Created hidden and without size; ShowBoardRun gives it text, place and visibility. It is not
    // in children_, so Layout has to send it the font separately.
    boardStatus_ = CreateWindowExW(0, WC_STATICW, L"", WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0,
                                   handle_, reinterpret_cast<HMENU>(INT_PTR{kBoardStatusId}),
                                   GetModuleHandleW(nullptr), nullptr);
    SetAccessibleName(boardStatus_, L"Board run");
    // Layout comes first because it sets dpi_, which ClientSize and FitClientArea then use.
    Layout(WindowDpi(handle_));
    FitClientArea(handle_, ClientSize(dpi_), dpi_);
    // The focus starts on the first control in the tab order.
    const auto first = std::find_if(children_.begin(), children_.end(), [](const TChild& child) {
        return child.Design->TabOrder == 0;
    });
    // The exception passes through the constructor's handler, which destroys the window again.
    if (first == children_.end()) {
        throw std::runtime_error("the form has no control to take the focus first");
    }
    lastFocus_ = first->Handle;
}

// The window goes in the destructor's body, while the members that Dispatch reads still exist, and
// before the font and the brush that its controls use.
TForm1::~TForm1() {
    if (handle_ != nullptr) {
        DestroyWindow(handle_);
    }
    DeleteObject(font_);
    DeleteObject(red_);
}

// Makes the window at zero size, since Place sets the bounds. For a child window the menu argument
// carries the control's identifier.
HWND TForm1::CreateChild(const TControlDesign& design, int id) {
    const TChildClass childClass = ClassOf(design.Kind);
    HWND child =
        CreateWindowExW(childClass.ExStyle, childClass.ClassName, design.Text, childClass.Style, 0,
                        0, 0, 0, handle_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                        GetModuleHandleW(nullptr), nullptr);
    if (design.Kind == TControlKind::ComboBox) {
        for (const wchar_t* item : design.Items) {
            SendMessageW(child, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        }
        // Selected only after the items are added, since CB_SETCURSEL fails for an index the list
        // does not hold yet.
        SendMessageW(child, CB_SETCURSEL, static_cast<WPARAM>(design.ItemIndex), 0);
        SendMessageW(child, CB_SETMINVISIBLE, kVisibleListEntries, 0);
    }
    // An empty name leaves the control with the name it has by default; the pointer itself must
    // not be null.
    if (*design.AccessibleName != L'\0') {
        SetAccessibleName(child, design.AccessibleName);
    }
    return child;
}

// Pass dpi_ here: BoardStatusHeight measures with the stored density and font whatever the
// argument says. With a scaled form height of 300, wrapped text 26 high and a scaled margin of 8,
// the client height is 334.
SIZE TForm1::ClientSize(UINT dpi) const {
    const int status = boardStatusShown_ ? BoardStatusHeight() + Scaled(kStatusMargin, dpi) : 0;
    return {Scaled(design_.Width, dpi), Scaled(design_.Height, dpi) + status};
}

// The height of the board run's wrapped lines across the form's width.
int TForm1::BoardStatusHeight() const {
    std::wstring text = WindowText(boardStatus_);
    RECT bounds{0, 0, Scaled(design_.Width - 2 * kStatusMargin, dpi_), 0};
    HDC dc = GetDC(boardStatus_);
    HGDIOBJ previous = SelectObject(dc, font_);
    // With DT_WORDBREAK the given width limits the lines and the rectangle grows downwards. Its
    // top is 0, so its bottom is the height.
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &bounds,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, previous);
    ReleaseDC(boardStatus_, dc);
    return bounds.bottom;
}

// Needs board_ to be set; both callers check it.
void TForm1::ShowBoardRun() {
    const TBoardDialogView& view = board_->View();
    const bool hidden = IsWindowVisible(board_->Handle()) == 0;
    // Remembers a run after its end. Running while hidden sets the flag; when the run stops, the
    // flag holds itself and the headline is shown. Opening the dialog clears it, and closing it
    // again without a run leaves it cleared.
    runOutOfSight_ = hidden && (view.Running || runOutOfSight_);
    const std::string restoring = board_->RestoreOutOfSight();
    // A restore's text takes precedence over the Board dialog's own run.
    const std::wstring text = !restoring.empty() ? WideFromUtf8(restoring)
                              : runOutOfSight_
                                  ? WideFromUtf8(view.Running ? view.Status : view.Headline)
                                  : L"";
    boardStatusShown_ = runOutOfSight_ || !restoring.empty();
    // Only a real change is written and announced, so repeated reports of the same step do not
    // make a screen reader hear it again.
    if (WindowText(boardStatus_) != text) {
        SetWindowTextW(boardStatus_, text.c_str());
        NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, boardStatus_, OBJID_CLIENT, CHILDID_SELF);
    }
    const int margin = Scaled(kStatusMargin, dpi_);
    // The text has to be set by now, because BoardStatusHeight reads it back from the control.
    SetWindowPos(boardStatus_, nullptr, margin, Scaled(design_.Height, dpi_),
                 Scaled(design_.Width, dpi_) - 2 * margin, BoardStatusHeight(),
                 SWP_NOZORDER | SWP_NOACTIVATE |
                     (boardStatusShown_ ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    const SIZE wanted = ClientSize(dpi_);
    RECT client{};
    GetClientRect(handle_, &client);
    // Refits only when the size differs, so a report that keeps the same number of lines leaves
    // the window alone.
    if (client.right != wanted.cx || client.bottom != wanted.cy) {
        FitClientArea(handle_, wanted, dpi_);
    }
}

// WM_SETFONT does not give a control ownership of the font, so the old one is deleted only after
// each control has the new one. On the first call there is no old font and no Board dialog yet.
void TForm1::Layout(UINT dpi) {
    dpi_ = dpi;
    HFONT previous = font_;
    font_ = CreateDesignFont(dpi_);
    for (const auto& child : children_) {
        Place(child);
    }
    SendMessageW(boardStatus_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    DeleteObject(previous);
    if (board_) {
        ShowBoardRun();
    }
}

void TForm1::Place(const TChild& child) const {
    if (child.Handle == nullptr) {
        return;
    }
    SendMessageW(child.Handle, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    const RECT bounds = Scaled(child.Design->Bounds, dpi_);
    int width = bounds.right - bounds.left;
    int height = bounds.bottom - bounds.top;
    if (child.Design->Kind == TControlKind::Label) {
        // A label grows to show its whole caption.
        const SIZE text = TextExtent(child.Handle, font_);
        // The design's size is a minimum: a label designed 60 wide with a caption of 72 becomes 72
        // wide.
        width = std::max<int>(width, text.cx);
        height = std::max<int>(height, text.cy);
    }
    if (child.Design->Kind == TControlKind::ComboBox) {
        // The window of a drop-down list includes the list below it.
        const auto entry = static_cast<int>(SendMessageW(child.Handle, CB_GETITEMHEIGHT, 0, 0));
        // With a height of 21 and list entries of 16, the window becomes 21 + 8 * 16 + 2 = 151
        // high, of which only the closed box shows until the list drops.
        SetWindowPos(child.Handle, nullptr, bounds.left, bounds.top, width,
                     height + kVisibleListEntries * entry + 2, SWP_NOZORDER | SWP_NOACTIVATE);
        SetClosedHeight(child.Handle, height);
        return;
    }
    SetWindowPos(child.Handle, nullptr, bounds.left, bounds.top, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Names are looked up in the maps CreateControls filled; a name the design lacks makes at() throw
// std::out_of_range. The references stay good as long as the form does, since the maps own the
// objects by pointer.
TConfiguratorControls TForm1::Controls() {
    return BindControls(
        [this](std::string_view name) -> IListControl& { return *lists_.at(WideFromUtf8(name)); },
        [this](std::string_view name) -> IEntryControl& {
            return *entries_.at(WideFromUtf8(name));
        },
        *Memo1);
}

void TForm1::Button1Click() {
    try {
        // Exceptions stop here because they must not travel out of a window procedure through the
        // system's frames.
        RunGenerateCommand(Controls());
    } catch (...) {
        exceptionHandler_.HandleException(std::current_exception());
    }
}

std::optional<TConfigImage> TForm1::BoardImage() {
    try {
        // Must precede the read below: the image is taken from the text of Memo1, which is among
        // the controls passed here.
        FillLineBuffer(Controls());
        return ReadConfigImage(Memo1->Text());
    } catch (...) {
        exceptionHandler_.HandleException(std::current_exception());
        return std::nullopt;
    }
}

TImagePreview TForm1::PreviewImage() {
    // Qualified, since the plain name would find this member, which takes no arguments.
    return vardel::PreviewImage(Controls());
}

void TForm1::SettingsChanged(int code) {
    // A list's selection follows its text after the text's notification: the dialog looks once
    // both have.
    if ((code == EN_CHANGE || code == CBN_EDITCHANGE || code == CBN_SELCHANGE) && board_ &&
        !settingsChangePending_) {
        // Notifications that arrive before the posted message is handled share it: three quick
        // changes give one FormChanged call.
        settingsChangePending_ = true;
        PostMessageW(handle_, kSettingsChangedMessage, 0, 0);
    }
}

void TForm1::OpenBoardDialog(TBoardAction action) {
    try {
        // The dialog is made once and kept. If making it throws, board_ stays null and the next
        // call tries again.
        if (!board_) {
            // Reading avrdude's lists takes a while the first time, longest under a fresh Wine.
            HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            try {
                board_ = std::make_unique<TBoardDialog>(
                    handle_, exceptionHandler_,
                    TBoardDialog::TFormSource{[this] { return PreviewImage(); },
                                              [this] {
                                                  return BoardImage();
                                              }},
                    [this] {
                        // board_ is still null while make_unique runs, so a report from within the
                        // dialog's constructor is ignored.
                        if (board_) {
                            ShowBoardRun();
                        }
                    });
            } catch (...) {
                // The cursor is put back on this path too, before the outer handler shows the
                // error.
                SetCursor(previous);
                throw;
            }
            SetCursor(previous);
        }
        board_->Open(action);
    } catch (...) {
        exceptionHandler_.HandleException(std::current_exception());
    }
}

void TForm1::OpenProductionRun() {
    try {
        // Made on first use and kept, as the Board dialog is, but fed with the setting texts in
        // place of a preview.
        if (!productionRun_) {
            HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            try {
                productionRun_ = std::make_unique<TProductionRunDialog>(
                    handle_, exceptionHandler_,
                    TProductionRunDialog::TFormSource{[this] { return BoardImage(); },
                                                      [this] {
                                                          return SettingTexts();
                                                      }});
            } catch (...) {
                SetCursor(previous);
                throw;
            }
            SetCursor(previous);
        }
        productionRun_->Open();
    } catch (...) {
        exceptionHandler_.HandleException(std::current_exception());
    }
}

// Takes the text as it stands in the control, without parsing it. A setting whose control is in
// neither map gets no row in the result.
TSettingTexts TForm1::SettingTexts() const {
    TSettingTexts texts;
    for (const TSettingName& setting : kAllSettingNames) {
        const std::wstring control = WideFromUtf8(std::string(setting.Control));
        if (const auto list = lists_.find(control); list != lists_.end()) {
            texts[setting.Option] = Utf8FromWide(WindowText(list->second->Handle()));
        } else if (const auto entry = entries_.find(control); entry != entries_.end()) {
            texts[setting.Option] = entry->second->Text();
        }
    }
    return texts;
}

void TForm1::Close() {
    // Each dialog that exists must agree. If the Board dialog refuses, the other one is not asked.
    if ((board_ && !board_->AskToLeave()) || (productionRun_ && !productionRun_->AskToLeave())) {
        return;
    }
    DestroyWindow(handle_);
}

// Returns null for an entry that is not red, and Dispatch then leaves the colors to the default
// handling. The form keeps ownership of the brush.
HBRUSH TForm1::EntryBrush(HDC dc, HWND entry) {
    for (const auto& [name, edit] : entries_) {
        if (edit->Handle() == entry && edit->Color() == TColor::clRed) {
            // The brush fills the field, but the cells behind the characters take the background
            // color, so both must be red.
            SetBkColor(dc, RGB(255, 0, 0));
            return red_;
        }
    }
    return nullptr;
}

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return OwnedWindowMessage(window, message, wParam, lParam, &TForm1::handle_, &TForm1::Dispatch);
}

LRESULT TForm1::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        // For a control's notification lParam is its window and the high word the code; for a menu
        // command lParam is zero and the low word names the item.
        if (reinterpret_cast<HWND>(lParam) == Button1 && HIWORD(wParam) == BN_CLICKED) {
            Button1Click();
        } else if (lParam != 0) {
            SettingsChanged(HIWORD(wParam));
        } else if (lParam == 0 && LOWORD(wParam) == kMenuExit) {
            // Goes the way of the close box, so the dialogs are asked here as well.
            SendMessageW(handle_, WM_CLOSE, 0, 0);
        } else if (lParam == 0 && LOWORD(wParam) == kMenuWriteToBoard) {
            OpenBoardDialog(TBoardAction::Write);
        } else if (lParam == 0 && LOWORD(wParam) == kMenuReadBoard) {
            OpenBoardDialog(TBoardAction::Read);
        } else if (lParam == 0 && LOWORD(wParam) == kMenuRestoreBackup) {
            // Beside the Board dialog, whose choices name the board.
            OpenBoardDialog(TBoardAction::Read);
            // OpenBoardDialog shows its errors and returns normally, so board_ can still be null
            // here.
            if (board_) {
                board_->OpenRestore();
            }
        } else if (lParam == 0 && LOWORD(wParam) == kMenuProductionRun) {
            OpenProductionRun();
        }
        return 0; // IDOK and IDCANCEL (Return, Esc) do nothing
    case WM_CTLCOLORSTATIC: {
        // Labels and frames are drawn over the window's background.
        auto* const dc = reinterpret_cast<HDC>(wParam);
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    }
    case WM_CTLCOLOREDIT:
        if (HBRUSH brush =
                EntryBrush(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam))) {
            return reinterpret_cast<LRESULT>(brush);
        }
        break;
    case kSettingsChangedMessage:
        // Cleared before the call, so that a change made during FormChanged posts a new message.
        settingsChangePending_ = false;
        if (board_) {
            board_->FormChanged();
        }
        return 0;
    case WM_ACTIVATE:
        // Zero is returned without DefWindowProcW, which would put the focus on the window itself.
        KeepFocusAcrossActivation(handle_, wParam, lastFocus_);
        return 0;
    case WM_DPICHANGED: {
        // Sets the new density before anything is measured. The suggested rectangle then gives the
        // place, and FitClientArea corrects the size to what the form needs.
        Layout(LOWORD(wParam));
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(handle_, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        FitClientArea(handle_, ClientSize(dpi_), dpi_);
        // Moving a control copies its old pixels along, and the labels and frames paint only
        // their text and lines over what lies there. So the whole client area is painted anew:
        // the background first, then every control over it.
        RedrawWindow(handle_, nullptr, nullptr,
                     RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        return 0;
    }
    case WM_CLOSE:
        Close();
        // DefWindowProcW would destroy the window, so it must not see this message when a dialog
        // refuses.
        return 0;
    case WM_DESTROY:
        // Also reached when the destructor destroys the window, but not from the constructor's
        // handler, which detaches the form first.
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(handle_, message, wParam, lParam);
}

} // namespace vardel::win32
