/*
 * Lets the user read a board and write a backup to it, with model_ deciding what is allowed and
 * shown, and run_ doing the work. A click goes through Command to model_, whose request Run hands
 * to run_; the run's events come back as window messages, Take passes them to model_, and Draw
 * copies the model's view into the controls and calls changed_. BoardChanged refreshes
 * connection_, the board of the next run, while nothing runs. The fonts must exist before Layout,
 * which measures texts with them.
 */
#include "RestoreDialog.h"

#include "AccessibleName.h"
#include "DialogControls.h"
#include "Layout.h"
#include "OwnedWindow.h"
#include "Question.h"
#include "WindowText.h"
#include "board/BoardBackup.h"
#include "platform/Exceptions.h"
#include "platform/PathText.h"
#include "platform/UserFiles.h"
#include "platform/windows/WideText.h"

#include <algorithm>
#include <commctrl.h>
#include <fstream>
#include <shellapi.h>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace vardel::win32 {
namespace {

constexpr const wchar_t* kWindowClass = L"TRestoreDialog";
constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT;
constexpr UINT_PTR kTickTimer = 1;
// Run starts the timer and a Done or Failed event ends it; between them the model ticks four times
// a second, even when no event comes.
constexpr UINT kTickMilliseconds = 250;

// The layout, in pixels at 96 pixels per inch; the texts' heights follow their fonts.
constexpr int kMargin = 8;
constexpr int kGap = 6;
constexpr int kButtonHeight = 23;
constexpr int kMinimumButtonWidth = 75;
constexpr int kButtonPadding = 18;
constexpr int kProgressHeight = 14;
constexpr int kColumns = 100; // the least width of the list, in its characters
constexpr int kNoteLines = 2;
constexpr int kBackupLines = 6;
constexpr int kPreviewLines = 4;
constexpr int kStepLines = 2;
constexpr int kHeadlineLines = 2;
constexpr int kDetailsLines = 5;

// The model reads files through this. Binary mode keeps the bytes as they are on the disk. An
// empty file gives an empty text: inserting nothing sets the string stream's fail bit, which does
// not throw and leaves str() usable.
std::string ReadWhole(const std::string& path) {
    std::ifstream file(PathFromUtf8(path), std::ios::binary);
    if (!file) {
        throw std::runtime_error("it cannot be opened");
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

TRestoreDialog::TRestoreDialog(HWND owner, IExceptionHandler& errors, TBoardSource board,
                               std::optional<std::filesystem::path> avrdude,
                               std::function<bool()> boardBusy, std::function<void()> changed)
    : owner_(owner)
    , errors_(errors)
    , board_(std::move(board))
    , avrdude_(std::move(avrdude))
    , boardBusy_(std::move(boardBusy))
    , changed_(std::move(changed))
    , model_(TFrontEnd::Window, ReadWhole) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    RegisterDialogClass(instance, kWindowClass, &TRestoreDialog::WindowProc);
    // A little below and right of the Board dialog's corner, which stays in sight behind it.
    RECT owners{};
    GetWindowRect(owner_, &owners);
    const int offset = 3 * kMargin;
    // Passing this lets the window procedure find the dialog, and handle_ is filled in from there
    // during the call, so the check below looks at handle_ and not at the result. The size is 0 by
    // 0 until Layout fits the window to its controls.
    CreateWindowExW(kExStyle, kWindowClass, L"Restore a backup", kStyle, owners.left + offset,
                    owners.top + offset, 0, 0, owner_, nullptr, instance, this);
    if (handle_ == nullptr) {
        throw std::runtime_error("the restore dialog cannot be created");
    }
    try {
        CreateControls();
        dpi_ = WindowDpi(owner_);
        SetFonts();
        BoardChanged();
    } catch (...) {
        // No dialog is left behind by one that failed to start.
        SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
        DestroyWindow(handle_);
        handle_ = nullptr;
        for (HFONT font : {font_, boldFont_, fixedFont_}) {
            DeleteObject(font);
        }
        throw;
    }
}

TRestoreDialog::~TRestoreDialog() {
    // The run is stopped and waited for first, since it reports to this window. The window goes
    // next, while the members its last messages may use still exist, and the fonts go after the
    // controls that draw with them.
    run_.Stop();
    if (handle_ != nullptr) {
        DestroyWindow(handle_);
    }
    for (HFONT font : {font_, boldFont_, fixedFont_}) {
        DeleteObject(font);
    }
}

HWND TRestoreDialog::Add(int id, const wchar_t* className, const wchar_t* text, DWORD style,
                         DWORD exStyle) {
    return CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                           handle_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

void TRestoreDialog::CreateControls() {
    constexpr DWORD button = WS_TABSTOP | BS_PUSHBUTTON;
    constexpr DWORD note = SS_LEFT | SS_NOPREFIX;
    // Read-only texts that can be selected and copied; their lines wrap at the box's edge.
    constexpr DWORD shownText =
        WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;
    Add(kRestoreBoardNote, WC_STATICW, L"", note);
    Add(kRestoreBackupsLabel, WC_STATICW, L"&Backups, newest first:", SS_LEFTNOWORDWRAP);
    SetAccessibleName(Add(kRestoreBackups, WC_LISTBOXW, L"",
                          WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                          WS_EX_CLIENTEDGE),
                      L"Backups, newest first:");
    Add(kRestoreFolder, WC_BUTTONW, L"Open the backups' &folder", button);
    Add(kRestoreRead, WC_BUTTONW, L"&Read the board", button);
    Add(kRestoreRestore, WC_BUTTONW, L"Re&store", button);
    Add(kRestoreWhole, WC_BUTTONW, L"Restore every &address\u2026", button);
    Add(kRestoreStop, WC_BUTTONW, L"S&top", button);
    Add(kRestoreClose, WC_BUTTONW, L"Close", button);
    SetAccessibleName(Add(kRestorePreview, WC_EDITW, L"", shownText, WS_EX_CLIENTEDGE),
                      L"What the restore changes");
    Add(kRestoreStep, WC_STATICW, L"", note);
    SetAccessibleName(Add(kRestoreProgress, PROGRESS_CLASSW, L"", 0), L"Progress");
    Add(kRestoreHeadline, WC_STATICW, L"", note);
    SetAccessibleName(Add(kRestoreDetails, WC_EDITW, L"", shownText, WS_EX_CLIENTEDGE), L"Details");
    // The panel numbers its controls upwards from kRestoreShowMessages; an id added to one side
    // alone stops the build here.
    static_assert(kRestoreMessages == kRestoreShowMessages + TMessagesPanel::kControls - 1);
    messages_.emplace(handle_, kRestoreShowMessages, errors_, [this] { Layout(); });
}

void TRestoreDialog::SetFonts() {
    for (HFONT font : {font_, boldFont_, fixedFont_}) {
        DeleteObject(font);
    }
    font_ = CreateDesignFont(dpi_);
    boldFont_ = CreateDesignFont(dpi_, FW_BOLD);
    fixedFont_ = CreateFixedPitchFont(dpi_);
    for (HWND child = GetWindow(handle_, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        HFONT font = font_;
        switch (GetDlgCtrlID(child)) {
        case kRestoreBackups:
        case kRestorePreview:
        case kRestoreDetails:
            // The backups' rows and what addresses 0 to 7 hold are laid out in columns.
            font = fixedFont_;
            break;
        case kRestoreHeadline:
            font = boldFont_;
            break;
        default:
            break;
        }
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    messages_->SetFonts(font_, fixedFont_);
    Layout();
}

// Places every control at the dialog's density, one below the other across the width of the
// list, which is as wide as its longest row: a row cut short hides what the backup holds. The
// bar is always there: nothing jumps when a run starts; avrdude's messages, when shown, make the
// dialog taller.
void TRestoreDialog::Layout() {
    const auto scaled = [this](int length) {
        return Scaled(length, dpi_);
    };
    const auto place = [this](int id, int left, int top, int width, int height) {
        SetWindowPos(Item(id), nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    const int line = LineOf(handle_, font_).cy;
    const int bold = LineOf(handle_, boldFont_).cy;
    const SIZE fixed = LineOf(handle_, fixedFont_);
    const int boxBorder = 2 * GetSystemMetricsForDpi(SM_CXEDGE, dpi_) + scaled(4);
    const int scrollBar = GetSystemMetricsForDpi(SM_CXVSCROLL, dpi_);
    // At 96 pixels per inch a caption 40 wide would give 40 + 18 = 58, so the button gets the
    // least width, 75; a caption 90 wide gives 108.
    const auto buttonWidth = [&](int id) {
        return std::max<int>(scaled(kMinimumButtonWidth),
                             Measured(handle_, font_, WindowText(Item(id))).cx +
                                 scaled(kButtonPadding));
    };

    HWND list = Item(kRestoreBackups);
    int longest = 0;
    for (const std::string& row : model_.View().Backups) {
        longest = std::max<int>(longest, Measured(handle_, fixedFont_, WideFromUtf8(row)).cx);
    }
    const int extent = longest + scaled(4);
    // Beyond the screen's width, the list scrolls sideways to the row's end.
    SendMessageW(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent), 0);
    const int margin = scaled(kMargin);
    const int gap = scaled(kGap);
    // With characters 7 pixels wide the least width is 100 * 7 = 700; a longest row of 840 has the
    // extent 844 and wins. Border and vertical scroll bar are added on top, so that neither covers
    // a row's end.
    const int width = std::max<int>(kColumns * fixed.cx, extent) + boxBorder + scrollBar;

    int top = margin;
    place(kRestoreBoardNote, margin, top, width, kNoteLines * line);
    top += kNoteLines * line + gap;
    place(kRestoreBackupsLabel, margin, top, width, line);
    top += line + gap / 2;
    const auto item = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    const int listHeight = kBackupLines * item + boxBorder + scrollBar;
    place(kRestoreBackups, margin, top, width, listHeight);
    top += listHeight + gap;

    const int buttonHeight = scaled(kButtonHeight);
    int left = margin;
    for (const int id :
         {kRestoreFolder, kRestoreRead, kRestoreRestore, kRestoreWhole, kRestoreStop}) {
        place(id, left, top, buttonWidth(id), buttonHeight);
        left += buttonWidth(id) + gap;
    }
    const int closeWidth = buttonWidth(kRestoreClose);
    place(kRestoreClose, margin + width - closeWidth, top, closeWidth, buttonHeight);
    top += buttonHeight + gap;

    place(kRestorePreview, margin, top, width, kPreviewLines * fixed.cy + boxBorder);
    top += kPreviewLines * fixed.cy + boxBorder + gap;
    place(kRestoreStep, margin, top, width, kStepLines * line);
    top += kStepLines * line;
    place(kRestoreProgress, margin, top, width, scaled(kProgressHeight));
    top += scaled(kProgressHeight) + 2 * gap;
    place(kRestoreHeadline, margin, top, width, kHeadlineLines * bold);
    top += kHeadlineLines * bold + gap;
    place(kRestoreDetails, margin, top, width, kDetailsLines * fixed.cy + boxBorder);
    top += kDetailsLines * fixed.cy + boxBorder + gap;
    top = messages_->Place(margin, top, width, dpi_);
    // top already includes the gap below the last block, which the margin replaces: at 96 pixels
    // per inch a top of 500 gives a height of 500 + 8 - 6 = 502.
    FitClientArea(handle_, {width + 2 * margin, top + margin - gap}, dpi_);
}

// The model gets the backups first, and the list box is then filled from its view in the same
// order. The box is not sorted, so a row's number is the model's index, which Command passes to
// Choose as it stands. Layout follows because a longer row widens the dialog.
void TRestoreDialog::ListBackupsNow() {
    model_.SetBackups(ListBackups(), BackupFolderText());
    HWND list = Item(kRestoreBackups);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& row : model_.View().Backups) {
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(row).c_str()));
    }
    Layout();
    Draw();
}

void TRestoreDialog::OpenWithBackupsNow() {
    if (!Running()) {
        ListBackupsNow();
        BoardChanged();
    }
    // Set before the window is activated, because WM_ACTIVATE gives the focus to lastFocus_;
    // SetFocus below serves a dialog that was active already.
    lastFocus_ = Item(kRestoreBackups);
    if (IsWindowVisible(handle_) == 0) {
        KeepOnMonitor(handle_);
        ShowWindow(handle_, SW_SHOW);
    }
    SetForegroundWindow(handle_);
    SetFocus(lastFocus_);
}

void TRestoreDialog::BoardChanged() {
    const TChosenBoard chosen = board_();
    std::string why = chosen.Why;
    if (why.empty() && !avrdude_) {
        why = "avrdude is not found";
    }
    if (!Running()) {
        // Left alone during a run: if the port changes from COM3 to COM5 meanwhile, the model and
        // the note get COM5 and connection_ stays COM3.
        connection_ = why.empty() ? chosen.Connection : std::nullopt;
    }
    const TBoardConnection shown = chosen.Connection.value_or(TBoardConnection{});
    model_.SetConnection(why.empty(), shown.Part, shown.Port, why);
    SetText(Item(kRestoreBoardNote),
            WideFromUtf8(why.empty()
                             ? "The board the Board dialog names: " + ConnectionText(shown) + "."
                             : "No board to read: " + why));
    Draw();
}

// Opens the folder in the system's file browser, by its path alone (no command line is made).
void TRestoreDialog::OpenFolder() {
    try {
        const auto folder = BackupFolder();
        if (!folder) {
            throw Exception("There is no folder for backups: the system names no place for "
                            "this user's files.");
        }
        // The folder may not exist before the first backup. A failure here is left to
        // ShellExecuteW, which then cannot open it.
        std::error_code ec;
        std::filesystem::create_directories(*folder, ec);
        const auto opened = reinterpret_cast<INT_PTR>(
            ShellExecuteW(handle_, L"open", folder->c_str(), nullptr, nullptr, SW_SHOWNORMAL));
        // ShellExecuteW reports success by a value above 32.
        if (opened <= 32) {
            throw Exception("The backups' folder " + PathText(*folder) + " cannot be opened.");
        }
    } catch (...) {
        errors_.HandleException(std::current_exception());
    }
}

void TRestoreDialog::Run(const std::optional<TRunRequest>& request) {
    // One run at the board at a time: the Board dialog's run has the port while it goes on.
    if (!request || !connection_ || !avrdude_ || Running() || boardBusy_()) {
        Draw();
        return;
    }
    messages_->Clear();
    try {
        run_.Start(handle_, *connection_, request->Task, request->Trust,
                   TBoardRunSettings{PathText(*avrdude_), std::nullopt});
    } catch (...) {
        errors_.HandleException(std::current_exception());
        // No Done or Failed event will come from a run that did not start, so the model, which
        // gave out the request, is told here.
        model_.Failed(EBoardError("the run could not be started"), LocalNow());
        Draw();
        return;
    }
    SetTimer(handle_, kTickTimer, kTickMilliseconds, nullptr);
    // Draw comes before SetFocus because it updates which buttons are enabled, and a disabled Stop
    // could not take the focus.
    Draw();
    SetFocus(Item(kRestoreStop));
}

void TRestoreDialog::Take(TBoardEvent& event) {
    using TKind = TBoardEvent::TKind;
    switch (event.Kind) {
    case TKind::Messages:
        messages_->Append(event.Text);
        return;
    case TKind::BackupKept:
        return; // a restore keeps no backup
    case TKind::Progress:
        model_.Progress(event.Stage, event.Progress, SteadyNow());
        break;
    case TKind::Waiting:
        model_.Waiting(SteadyNow());
        break;
    case TKind::StopWaitsForTheWrite:
        model_.StopWaitsForTheWrite();
        break;
    case TKind::Done:
    case TKind::Failed: {
        // Timer and run are ended before Draw calls changed_, so a listener that asks Running()
        // finds the run over.
        KillTimer(handle_, kTickTimer);
        run_.Finish();
        TellTheEnd(event, model_);
        // Asked before Draw, which disables Stop and would leave the keyboard without a control.
        // Null means that no window of this thread has the focus. Focus elsewhere, as in the
        // details, is left alone.
        const bool stopFocused = GetFocus() == Item(kRestoreStop) || GetFocus() == nullptr;
        Draw();
        if (stopFocused) {
            SetFocus(Item(kRestoreBackups));
        }
        return;
    }
    }
    Draw();
}

void TRestoreDialog::Stop() {
    if (model_.Stop()) {
        run_.Cancel();
    }
    Draw();
}

// Close and Escape: during a run, asks whether to stop it or keep it running out of sight.
void TRestoreDialog::Close() {
    if (const std::optional<TDialogQuestion> question = model_.CloseQuestion(false)) {
        // Messages are still handled while the box is open, so the run may end before the answer.
        if (Ask(handle_, *question)) {
            Stop(); // the dialog stays, to show what the stop left the board with
            return;
        }
    }
    // Hidden, not destroyed: a run that goes on still sends its events to this window, and the
    // list and texts are there when it is opened again.
    ShowWindow(handle_, SW_HIDE);
    SetForegroundWindow(owner_);
    changed_();
}

bool TRestoreDialog::AskToLeave() {
    const std::optional<TDialogQuestion> question = model_.CloseQuestion(true);
    if (!question) {
        return true;
    }
    // Asked over the main window, which the Board dialog may have left out of sight.
    if (!Ask(GetAncestor(owner_, GA_ROOTOWNER), *question)) {
        return false;
    }
    model_.Stop();
    run_.Stop(); // cancels the run and waits for its end
    return true;
}

// Runs after ticks and most events, so the selection is set only when it differs. SetText tells
// whether a text changed, and only then is a screen reader notified.
void TRestoreDialog::Draw() {
    const TRestoreView& view = model_.View();
    HWND list = Item(kRestoreBackups);
    Enable(list, view.CanChoose);
    // The list box reports no selection as LB_ERR, -1, and takes -1 to clear it, so an empty
    // choice compares equal to an empty selection and needs no call.
    const WPARAM chosen = view.Chosen ? static_cast<WPARAM>(*view.Chosen) : static_cast<WPARAM>(-1);
    if (static_cast<WPARAM>(SendMessageW(list, LB_GETCURSEL, 0, 0)) != chosen) {
        SendMessageW(list, LB_SETCURSEL, chosen, 0);
    }
    // The Board dialog's run holds the port, so its state is added to the view's for the three
    // buttons that start a run. Stop does not depend on it.
    const bool boardFree = !boardBusy_();
    Enable(Item(kRestoreRead), view.CanRead && boardFree);
    Enable(Item(kRestoreRestore), view.CanRestore && boardFree);
    Enable(Item(kRestoreWhole), view.CanRestoreWhole && boardFree);
    Enable(Item(kRestoreStop), view.CanStop);
    std::string preview = view.Preview;
    for (const std::string& change : view.Changes) {
        preview += "\n" + change;
    }
    if (SetText(Item(kRestorePreview), EditText(preview))) {
        NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, Item(kRestorePreview), OBJID_CLIENT, CHILDID_SELF);
    }
    DrawRunProgress(Item(kRestoreStep), Item(kRestoreProgress), view.Progress, {});
    if (SetText(Item(kRestoreHeadline), WideFromUtf8(view.Headline))) {
        // A screen reader announces the run's end.
        NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, Item(kRestoreHeadline), OBJID_CLIENT, CHILDID_SELF);
    }
    if (SetText(Item(kRestoreDetails), EditText(view.Details))) {
        NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, Item(kRestoreDetails), OBJID_CLIENT, CHILDID_SELF);
    }
    // The constructor gets here too, through BoardChanged, so changed_ may be called before the
    // owner holds the finished dialog. A changed_ that called BoardChanged each time would come
    // back here without end.
    if (changed_) {
        changed_();
    }
}

void TRestoreDialog::Command(int id, int code) {
    // Creating the controls can already send notifications, before messages_ exists. What the
    // panel handles goes no further.
    if (messages_ && messages_->Command(id, code)) {
        return;
    }
    const bool clicked = code == BN_CLICKED && IsWindowEnabled(Item(id)) != 0;
    switch (id) {
    case kRestoreBackups:
        if (code == LBN_SELCHANGE) {
            // LB_GETCURSEL gives -1 when no row is chosen, which becomes no choice.
            const auto row = SendMessageW(Item(id), LB_GETCURSEL, 0, 0);
            model_.Choose(row >= 0 ? std::optional<std::size_t>(row) : std::nullopt);
            Draw();
        }
        break;
    case kRestoreFolder:
        if (clicked) {
            OpenFolder();
        }
        break;
    case kRestoreRead:
        if (clicked) {
            Run(model_.Read(SteadyNow()));
        }
        break;
    case kRestoreRestore:
        if (clicked) {
            Run(model_.Restore(false, SteadyNow()));
        }
        break;
    case kRestoreWhole:
        if (clicked) {
            // The result is not used: the model puts a question into its view, and Answer gives
            // what Run needs. No is passed on as well, so the model learns of it. The question is
            // copied because messages handled while the box is open can change the view.
            model_.Restore(true, SteadyNow());
            Draw();
            if (const std::optional<TDialogQuestion> question = model_.View().Question) {
                Run(model_.Answer(Ask(handle_, *question), SteadyNow()));
            }
        }
        break;
    case kRestoreStop:
        if (code == BN_CLICKED) {
            Stop();
        }
        break;
    case kRestoreClose:
    case IDCANCEL: // Esc
        Close();
        break;
    default:
        break; // IDOK (Enter) starts nothing
    }
}

LRESULT CALLBACK TRestoreDialog::WindowProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    return OwnedWindowMessage(window, message, wParam, lParam, &TRestoreDialog::handle_,
                              &TRestoreDialog::Dispatch);
}

LRESULT TRestoreDialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kBoardEventMessage:
        // The event lives until Take returns, so Take must keep no reference to it.
        Take(*TakeBoardEvent(lParam));
        return 0;
    case WM_TIMER:
        if (wParam == kTickTimer) {
            model_.Tick(SteadyNow());
            Draw();
        }
        return 0;
    case WM_COMMAND:
        Command(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_NEXTDLGCTL:
        // A label's access key moves the focus to the list after it, as a dialog does.
        MoveFocus(handle_, wParam, lParam);
        return 0;
    case WM_CLOSE:
        Close();
        return 0;
    case WM_ACTIVATE:
        KeepFocusAcrossActivation(handle_, wParam, lastFocus_);
        return 0;
    case WM_DPICHANGED:
        // The new density is in the low word. The rectangle the system suggests is not used, since
        // SetFonts ends in Layout, which sizes the window itself.
        dpi_ = LOWORD(wParam);
        SetFonts();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(handle_, message, wParam, lParam);
}

} // namespace vardel::win32
