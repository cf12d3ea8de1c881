#include "BoardDialog.h"

#include "AccessibleName.h"
#include "BoardChoices.h"
#include "Layout.h"
#include "OwnedWindow.h"
#include "WindowText.h"
#include "board/AvrdudeCommand.h"
#include "board/BoardConnection.h"
#include "board/BoardError.h"
#include "config/ImageText.h"
#include "platform/ApplicationText.h"
#include "platform/PathText.h"
#include "platform/windows/WideText.h"

#include <array>
#include <commctrl.h>

namespace vardel::win32 {
namespace {

constexpr const wchar_t* kWindowClass = L"TBoardDialog";
constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT;
constexpr int kVisibleListEntries = 12;
constexpr std::array<const wchar_t*, 4> kBaudRates{L"", L"19200", L"57600", L"115200"};

// The layout, in pixels at 96 pixels per inch.
constexpr int kMargin = 8;
constexpr int kWidth = 380; // of the controls' column
constexpr int kLabelHeight = 13;
constexpr int kListHeight = 21;
constexpr int kButtonHeight = 23;
constexpr int kCheckHeight = 17;
constexpr int kNoteHeight = 39;
constexpr int kProgressHeight = 16;
constexpr int kResultHeight = 176; // twelve lines: what the board holds and where its backup is
constexpr int kMessagesHeight = 150;
constexpr int kRefreshWidth = 84;
constexpr int kBaudWidth = 120;
constexpr int kGap = 6;

void RegisterWindowClass(HINSTANCE instance, WNDPROC windowProc) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpszClassName = kWindowClass;
    windowClass.hInstance = instance;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    RegisterClassExW(&windowClass);
}

// "id — description", as avrdude lists it.
std::wstring EntryText(const TAvrdudeEntry& entry) {
    return WideFromUtf8(entry.Id + " \u2014 " + entry.Description);
}

std::wstring PortText(const TSerialPort& port) {
    return WideFromUtf8(port.Description.empty() ? port.Name
                                                 : port.Name + " \u2014 " + port.Description);
}

// Text for a multi-line edit: its lines end in CR LF; avrdude's lone carriage returns go.
std::wstring EditText(std::string_view text) {
    std::wstring wide;
    for (const wchar_t c : WideFromUtf8(text)) {
        if (c == L'\n') {
            wide += L"\r\n";
        } else if (c != L'\r') {
            wide += c;
        }
    }
    return wide;
}

void Fill(HWND list, const std::vector<TAvrdudeEntry>& entries) {
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (const auto& entry : entries) {
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(EntryText(entry).c_str()));
    }
}

int IndexOf(const std::vector<TAvrdudeEntry>& entries, const std::string& id) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].Id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int Selected(HWND list) {
    return static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0));
}

void Enable(HWND control, bool enabled) {
    EnableWindow(control, enabled ? TRUE : FALSE);
}

} // namespace

TBoardDialog::TBoardDialog(HWND owner, IExceptionHandler& errors,
                           std::function<std::optional<TConfigImage>()> formImage)
    : owner_(owner)
    , errors_(errors)
    , formImage_(std::move(formImage)) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    RegisterWindowClass(instance, &TBoardDialog::WindowProc);
    // Beside the window, where it leaves the form in view.
    RECT beside{};
    GetWindowRect(owner_, &beside);
    CreateWindowExW(kExStyle, kWindowClass, L"Board", kStyle, beside.right + kMargin, beside.top, 0,
                    0, owner_, nullptr, instance, this);
    if (handle_ == nullptr) {
        throw std::runtime_error("the Board dialog cannot be created");
    }
    try {
        CreateControls();
        dpi_ = WindowDpi(owner_);
        Layout();
        ReadAvrdude();
        ApplyChoices();
    } catch (...) {
        // No dialog is left behind by one that failed to start.
        SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
        DestroyWindow(handle_);
        handle_ = nullptr;
        DeleteObject(font_);
        DeleteObject(fixedFont_);
        throw;
    }
}

TBoardDialog::~TBoardDialog() {
    run_.Stop();
    if (handle_ != nullptr) {
        DestroyWindow(handle_);
    }
    DeleteObject(font_);
    DeleteObject(fixedFont_);
}

HWND TBoardDialog::Add(int id, const wchar_t* className, const wchar_t* text, DWORD style,
                       DWORD exStyle) {
    return CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                           handle_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

void TBoardDialog::CreateControls() {
    constexpr DWORD list = WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
    constexpr DWORD editableList = WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;
    constexpr DWORD button = WS_TABSTOP | BS_PUSHBUTTON;
    constexpr DWORD check = WS_TABSTOP | BS_AUTOCHECKBOX;
    constexpr DWORD shownText =
        WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;
    Add(kProgrammerLabel, WC_STATICW, L"&Programmer:", SS_LEFT);
    SetAccessibleName(Add(kProgrammer, WC_COMBOBOXW, L"", list), L"Programmer");
    Add(kPortLabel, WC_STATICW, L"P&ort:", SS_LEFT);
    SetAccessibleName(Add(kPort, WC_COMBOBOXW, L"", editableList), L"Port");
    Add(kRefresh, WC_BUTTONW, L"Re&fresh", button);
    Add(kNoPortNote, WC_STATICW, L"", SS_LEFT | SS_NOPREFIX);
    Add(kPartLabel, WC_STATICW, L"P&art:", SS_LEFT);
    SetAccessibleName(Add(kPart, WC_COMBOBOXW, L"", list), L"Part");
    Add(kBaudLabel, WC_STATICW, L"&Baud rate:", SS_LEFT);
    HWND baud = Add(kBaud, WC_COMBOBOXW, L"", editableList);
    SetAccessibleName(baud, L"Baud rate");
    for (const wchar_t* rate : kBaudRates) {
        SendMessageW(baud, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rate));
    }
    Add(kBootLoaderWritesEeprom, WC_BUTTONW, L"The boot &loader writes EEPROM", check);
    Add(kWrite, WC_BUTTONW, L"&Write to board", button);
    Add(kRead, WC_BUTTONW, L"&Read board", button);
    Add(kCancel, WC_BUTTONW, L"Cancel", button | WS_DISABLED);
    Add(kClose, WC_BUTTONW, L"Close", button);
    HWND progress = Add(kProgress, PROGRESS_CLASSW, L"", 0);
    SendMessageW(progress, PBM_SETRANGE32, 0, 100);
    SetAccessibleName(progress, L"Progress");
    SetAccessibleName(Add(kResult, WC_EDITW, L"", shownText, WS_EX_CLIENTEDGE), L"Result");
    Add(kShowMessages, WC_BUTTONW, L"Show avrdude's &messages", check);
    SetAccessibleName(
        Add(kMessages, WC_EDITW, L"", shownText | WS_HSCROLL | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE),
        L"avrdude's messages");
    for (const int id : {kProgrammer, kPort, kPart, kBaud}) {
        SendMessageW(Item(id), CB_SETMINVISIBLE, kVisibleListEntries, 0);
    }
}

// Places every control top to bottom at the dialog's density; the note about ports and the
// messages take room only when shown, and the dialog's height follows.
void TBoardDialog::Layout() {
    HFONT previous = font_;
    HFONT previousFixed = fixedFont_;
    font_ = CreateDesignFont(dpi_);
    fixedFont_ = CreateFixedPitchFont(dpi_);
    for (HWND child = GetWindow(handle_, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        // What the board holds and avrdude's messages are laid out in columns.
        const int id = GetDlgCtrlID(child);
        HFONT font = id == kResult || id == kMessages ? fixedFont_ : font_;
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    DeleteObject(previous);
    DeleteObject(previousFixed);

    int top = kMargin;
    const auto place = [this](int id, int left, int y, int width, int height) {
        const RECT bounds = Scaled(TDesignRect{left, y, width, height}, dpi_);
        SetWindowPos(Item(id), nullptr, bounds.left, bounds.top, bounds.right - bounds.left,
                     bounds.bottom - bounds.top, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    // A list under its label. The window of a drop-down list includes the list below it.
    const auto labelled = [&](int label, int id, int width) {
        place(label, kMargin, top, kWidth, kLabelHeight);
        top += kLabelHeight + 2;
        HWND list = Item(id);
        const RECT bounds = Scaled(TDesignRect{kMargin, top, width, kListHeight}, dpi_);
        const auto entry = static_cast<int>(SendMessageW(list, CB_GETITEMHEIGHT, 0, 0));
        SetWindowPos(list, nullptr, bounds.left, bounds.top, bounds.right - bounds.left,
                     bounds.bottom - bounds.top + kVisibleListEntries * entry,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SetClosedHeight(list, bounds.bottom - bounds.top);
    };
    labelled(kProgrammerLabel, kProgrammer, kWidth);
    top += kListHeight + kGap;
    labelled(kPortLabel, kPort, kWidth - kRefreshWidth - kGap);
    place(kRefresh, kMargin + kWidth - kRefreshWidth, top - 1, kRefreshWidth, kButtonHeight);
    top += kListHeight + kGap;
    const bool noPort = IsWindowVisible(Item(kNoPortNote)) != 0;
    if (noPort) {
        place(kNoPortNote, kMargin, top, kWidth, kNoteHeight);
        top += kNoteHeight + kGap;
    }
    labelled(kPartLabel, kPart, kWidth);
    top += kListHeight + kGap;
    labelled(kBaudLabel, kBaud, kBaudWidth);
    top += kListHeight + kGap;
    place(kBootLoaderWritesEeprom, kMargin, top, kWidth, kCheckHeight);
    top += kCheckHeight + kGap + 2;
    int left = kMargin;
    for (const auto& [id, width] : {std::pair{kWrite, 104}, {kRead, 94}}) {
        place(id, left, top, width, kButtonHeight);
        left += width + kGap;
    }
    place(kCancel, kMargin + kWidth - 2 * 80 - kGap, top, 80, kButtonHeight);
    place(kClose, kMargin + kWidth - 80, top, 80, kButtonHeight);
    top += kButtonHeight + kGap + 2;
    place(kProgress, kMargin, top, kWidth, kProgressHeight);
    top += kProgressHeight + kGap;
    place(kResult, kMargin, top, kWidth, kResultHeight);
    top += kResultHeight + kGap;
    place(kShowMessages, kMargin, top, kWidth, kCheckHeight);
    top += kCheckHeight + kGap;
    const bool messages = IsDlgButtonChecked(handle_, kShowMessages) == BST_CHECKED;
    ShowWindow(Item(kMessages), messages ? SW_SHOWNA : SW_HIDE);
    if (messages) {
        place(kMessages, kMargin, top, kWidth, kMessagesHeight);
        top += kMessagesHeight + kGap;
    }
    FitClientArea(handle_, {Scaled(kWidth + 2 * kMargin, dpi_), Scaled(top + 2, dpi_)}, dpi_);
}

void TBoardDialog::ReadAvrdude() {
    try {
        avrdude_ = FindAvrdude(std::nullopt, TFrontEnd::Window);
        lists_ = ReadAvrdudeLists(avrdude_);
        Fill(Item(kProgrammer), lists_->Programmers);
        Fill(Item(kPart), lists_->Parts);
    } catch (const Exception& error) {
        ShowResult(ShownErrorText(error.Message()));
    }
}

void TBoardDialog::RefreshPorts() {
    const std::wstring typed = WindowText(Item(kPort));
    ports_ = SerialPorts();
    HWND port = Item(kPort);
    SendMessageW(port, CB_RESETCONTENT, 0, 0);
    for (const auto& found : ports_) {
        SendMessageW(port, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(PortText(found).c_str()));
    }
    SetWindowTextW(port, typed.c_str());
    SetWindowTextW(Item(kNoPortNote), WideFromUtf8(NoSerialPortAdvice()).c_str());
    ShowWindow(Item(kNoPortNote), ports_.empty() ? SW_SHOWNA : SW_HIDE);
    Layout();
}

// The choices kept from the last run; a programmer, else avrdude's first serial one.
void TBoardDialog::ApplyChoices() {
    const TBoardChoices choices = LoadBoardChoices();
    if (lists_) {
        const int programmer = IndexOf(lists_->Programmers, choices.Programmer);
        SendMessageW(Item(kProgrammer), CB_SETCURSEL,
                     static_cast<WPARAM>(programmer >= 0 ? programmer : 0), 0);
        SendMessageW(Item(kPart), CB_SETCURSEL,
                     static_cast<WPARAM>(IndexOf(lists_->Parts, choices.Part)), 0);
    }
    RefreshPorts();
    std::wstring port = WideFromUtf8(choices.Port);
    for (const auto& found : ports_) {
        if (found.Name == choices.Port) {
            port = PortText(found);
        }
    }
    SetWindowTextW(Item(kPort), port.c_str());
    SetWindowTextW(Item(kBaud), WideFromUtf8(choices.Baud).c_str());
    CheckDlgButton(handle_, kBootLoaderWritesEeprom,
                   choices.BootLoaderWritesEeprom ? BST_CHECKED : BST_UNCHECKED);
    UpdateButtons();
}

void TBoardDialog::UpdateButtons() {
    const bool running = run_.Running();
    const bool ready = lists_.has_value() && Selected(Item(kPart)) >= 0 && !running;
    Enable(Item(kWrite), ready);
    Enable(Item(kRead), ready);
    Enable(Item(kCancel), running);
}

void TBoardDialog::Open(TBoardAction action) {
    action_ = action;
    const int chosen = action == TBoardAction::Write ? kWrite : kRead;
    const int other = action == TBoardAction::Write ? kRead : kWrite;
    SendMessageW(Item(chosen), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    SendMessageW(Item(other), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    if (IsWindowVisible(handle_) == 0) {
        RefreshPorts();
        lastFocus_ = Item(kProgrammer);
        ShowWindow(handle_, SW_SHOW);
    }
    SetForegroundWindow(handle_);
    UpdateButtons();
}

// The port's name: of a port found, its Name; else the text as typed.
std::string TBoardDialog::PortName() const {
    const std::wstring text = WindowText(Item(kPort));
    for (const auto& found : ports_) {
        if (text == PortText(found)) {
            return found.Name;
        }
    }
    return Utf8FromWide(text);
}

void TBoardDialog::StartRun(TBoardAction action) {
    if (run_.Running() || !lists_) {
        return;
    }
    const int programmer = Selected(Item(kProgrammer));
    const int part = Selected(Item(kPart));
    if (programmer < 0 || part < 0) {
        return;
    }
    const TBoardChoices choices{
        lists_->Programmers[static_cast<std::size_t>(programmer)].Id, PortName(),
        lists_->Parts[static_cast<std::size_t>(part)].Id, Utf8FromWide(WindowText(Item(kBaud))),
        IsDlgButtonChecked(handle_, kBootLoaderWritesEeprom) == BST_CHECKED};
    std::optional<TConfigImage> image;
    try {
        const TBoardConnection connection{choices.Programmer, choices.Port, choices.Part,
                                          BaudRateFromText(choices.Baud)};
        CheckConnection(connection);
        if (action == TBoardAction::Write) {
            image = formImage_();
            if (!image) {
                return; // the form has said why
            }
        }
        SaveBoardChoices(choices);
        const TBoardTask task = image ? WriteTask(*image) : ReadTask();
        runWrites_ = image.has_value();
        runPort_ = choices.Port;
        backupLine_.clear();
        SetWindowTextW(Item(kMessages), L"");
        SendMessageW(Item(kProgress), PBM_SETPOS, 0, 0);
        runningText_ = runWrites_ ? "Writing the board \u2026" : "Reading the board \u2026";
        waiting_ = false;
        ShowResult(runningText_);
        run_.Start(handle_, connection, task,
                   {choices.BootLoaderWritesEeprom, TFrontEnd::Window, std::nullopt},
                   TBoardRunSettings{PathText(avrdude_), std::nullopt});
    } catch (...) {
        errors_.HandleException(std::current_exception());
        return;
    }
    UpdateButtons();
    SetFocus(Item(kCancel));
}

void TBoardDialog::ShowResult(const std::string& text) {
    HWND result = Item(kResult);
    SetWindowTextW(result, EditText(text).c_str());
    // A screen reader announces the new result.
    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, result, OBJID_CLIENT, CHILDID_SELF);
}

void TBoardDialog::AppendMessages(std::string_view piece) {
    HWND messages = Item(kMessages);
    const auto end = static_cast<WPARAM>(GetWindowTextLengthW(messages));
    SendMessageW(messages, EM_SETSEL, end, static_cast<LPARAM>(end));
    SendMessageW(messages, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(EditText(piece).c_str()));
}

void TBoardDialog::Take(const TBoardEvent& event) {
    using TKind = TBoardEvent::TKind;
    switch (event.Kind) {
    case TKind::Messages:
        AppendMessages(event.Text);
        break;
    case TKind::Progress:
        SendMessageW(Item(kProgress), PBM_SETPOS, static_cast<WPARAM>(event.Progress * 100), 0);
        // Progress means the board has answered: the note that it is awaited no longer holds.
        if (waiting_) {
            waiting_ = false;
            ShowResult(runningText_);
        }
        break;
    case TKind::Waiting:
        waiting_ = true;
        ShowResult("Waiting for the board on " + runPort_ + " (giving up after " +
                   std::to_string(kAnswerTimeout.count()) + " s) \u2026");
        break;
    case TKind::BackupKept:
        backupLine_ = "What it held before is kept in " + event.Text;
        break;
    case TKind::Done:
    case TKind::Failed: {
        run_.Finish();
        std::string text = event.Kind == TKind::Done
                               ? (runWrites_ ? "The board now holds\n" : "The board holds\n") +
                                     ConfigImageText(event.Held)
                               : ShownErrorText(event.Text) + "\n";
        if (!backupLine_.empty()) {
            text += "\n" + backupLine_;
        }
        if (event.Kind == TKind::Done) {
            SendMessageW(Item(kProgress), PBM_SETPOS, 100, 0);
        }
        ShowResult(text);
        const bool cancelFocused = GetFocus() == Item(kCancel);
        UpdateButtons();
        if (cancelFocused) {
            SetFocus(Item(runWrites_ ? kWrite : kRead));
        }
        break;
    }
    }
}

void TBoardDialog::Command(int id, int code) {
    switch (id) {
    case kWrite:
    case kRead:
        if (code == BN_CLICKED && IsWindowEnabled(Item(id)) != 0) {
            StartRun(id == kWrite ? TBoardAction::Write : TBoardAction::Read);
        }
        break;
    case kCancel:
        if (code == BN_CLICKED) {
            run_.Cancel();
        }
        break;
    case kRefresh:
        if (code == BN_CLICKED) {
            RefreshPorts();
        }
        break;
    case kPart:
        if (code == CBN_SELCHANGE) {
            UpdateButtons();
        }
        break;
    case kShowMessages:
        if (code == BN_CLICKED) {
            Layout();
        }
        break;
    case kClose:
    case IDCANCEL: // Esc
        ShowWindow(handle_, SW_HIDE);
        SetForegroundWindow(owner_);
        break;
    default:
        break;
    }
}

LRESULT CALLBACK TBoardDialog::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return OwnedWindowMessage(window, message, wParam, lParam, &TBoardDialog::handle_,
                              &TBoardDialog::Dispatch);
}

LRESULT TBoardDialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kBoardEventMessage:
        Take(*TakeBoardEvent(lParam));
        return 0;
    case WM_COMMAND:
        Command(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case DM_GETDEFID:
        // Return presses the button the menu chose.
        return MAKELRESULT(action_ == TBoardAction::Write ? kWrite : kRead, DC_HASDEFID);
    case WM_CLOSE:
        Command(kClose, BN_CLICKED);
        return 0;
    case WM_ACTIVATE:
        KeepFocusAcrossActivation(handle_, wParam, lastFocus_);
        return 0;
    case WM_DPICHANGED:
        dpi_ = LOWORD(wParam);
        Layout();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(handle_, message, wParam, lParam);
}

} // namespace vardel::win32
