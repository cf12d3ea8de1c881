#include "BoardDialog.h"

#include "AccessibleName.h"
#include "BoardChoices.h"
#include "ComboCompletion.h"
#include "DialogControls.h"
#include "Layout.h"
#include "OwnedWindow.h"
#include "Question.h"
#include "WindowText.h"
#include "board/BoardConnection.h"
#include "board/BoardError.h"
#include "board/BoardSetup.h"
#include "platform/ApplicationText.h"
#include "platform/PathText.h"
#include "platform/windows/WideText.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <commctrl.h>
#include <ctime>

namespace vardel::win32 {
namespace {

constexpr const wchar_t* kWindowClass = L"TBoardDialog";
constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT;
constexpr int kVisibleListEntries = 12;
constexpr std::array<const wchar_t*, 4> kBaudRates{L"", L"19200", L"57600", L"115200"};
constexpr UINT kCheckReadyMessage = kBoardEventMessage + 1;
constexpr UINT kAskMessage = kBoardEventMessage + 2;
constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTickMilliseconds = 250;

// The layout, in pixels at 96 pixels per inch; the texts' heights follow their fonts.
constexpr int kMargin = 8;
constexpr int kGap = 6;
constexpr int kFieldWidth = 250;
constexpr int kBaudWidth = 140;
constexpr int kListHeight = 21;
constexpr int kButtonHeight = 23;
constexpr int kMinimumButtonWidth = 75;
constexpr int kButtonPadding = 18;
constexpr int kProgressHeight = 14;
constexpr int kMarkSize = 16;
constexpr int kPreviewColumns = 42;
constexpr int kNoteLines = 2;
constexpr int kStepLines = 2;
constexpr int kHeadlineLines = 2;
constexpr int kChangesLines = 4;
constexpr int kDetailsLines = 10;

// The colours of the headline's words, each end its own besides its words and its mark.
constexpr COLORREF kSucceededColour = RGB(0x1B, 0x6B, 0x1B);
constexpr COLORREF kNothingDoneColour = RGB(0x8A, 0x4B, 0x00);
constexpr COLORREF kMayHoldPartColour = RGB(0xA0, 0x00, 0x00);

std::wstring PortText(const TSerialPort& port) {
    return WideFromUtf8(port.Description.empty() ? port.Name
                                                 : port.Name + " \u2014 " + port.Description);
}

// The placeholder an editable list shows while it is empty.
void SetPlaceholder(HWND comboBox, const char* text) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    if (GetComboBoxInfo(comboBox, &info) != 0 && info.hwndItem != nullptr) {
        SendMessageW(info.hwndItem, EM_SETCUEBANNER, TRUE,
                     reinterpret_cast<LPARAM>(WideFromUtf8(text).c_str()));
    }
}

} // namespace

TBoardDialog::TBoardDialog(HWND owner, IExceptionHandler& errors, TFormSource form,
                           std::function<void()> changed)
    : owner_(owner)
    , errors_(errors)
    , form_(std::move(form))
    , changed_(std::move(changed)) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    RegisterDialogClass(instance, kWindowClass, &TBoardDialog::WindowProc);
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
        SetFonts();
        ReadAvrdude();
        ChooseAgain();
        FormChanged();
        UpdateReady();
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

TBoardDialog::~TBoardDialog() {
    restore_.reset(); // its run ended and its window gone before this one's
    run_.Stop();
    if (handle_ != nullptr) {
        DestroyWindow(handle_);
    }
    for (HFONT font : {font_, boldFont_, fixedFont_}) {
        DeleteObject(font);
    }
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
    constexpr DWORD label = SS_LEFTNOWORDWRAP;
    constexpr DWORD note = SS_LEFT | SS_NOPREFIX;
    // Read-only texts that can be selected and copied; their lines wrap at the box's edge.
    constexpr DWORD shownText =
        WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;
    Add(kProgrammerLabel, WC_STATICW, L"&Programmer:", label);
    SetAccessibleName(Add(kProgrammer, WC_COMBOBOXW, L"", list), L"Programmer");
    Add(kPortLabel, WC_STATICW, L"P&ort:", label);
    SetAccessibleName(Add(kPort, WC_COMBOBOXW, L"", editableList), L"Port");
    Add(kRefresh, WC_BUTTONW, L"Re&fresh", button);
    Add(kNoPortNote, WC_STATICW, WideFromUtf8(NoSerialPortAdvice()).c_str(), note);
    Add(kPartLabel, WC_STATICW, L"P&art:", label);
    HWND part = Add(kPart, WC_COMBOBOXW, L"", editableList);
    SetAccessibleName(part, L"Part");
    // Typing "m328p" finds the part by its beginning, as the form's lists do.
    CompleteTypedText(part);
    SetPlaceholder(part, kNoPartChosen);
    Add(kBaudLabel, WC_STATICW, L"&Baud rate:", label);
    HWND baud = Add(kBaud, WC_COMBOBOXW, L"", editableList);
    SetAccessibleName(baud, L"Baud rate");
    for (const wchar_t* rate : kBaudRates) {
        SendMessageW(baud, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rate));
    }
    SetPlaceholder(baud, kProgrammersOwnBaud);
    SetAccessibleName(Add(kPreview, WC_EDITW, L"", shownText, WS_EX_CLIENTEDGE),
                      L"What Write puts in");
    Add(kWrite, WC_BUTTONW, L"&Write to board", button);
    Add(kRead, WC_BUTTONW, L"&Read board", button);
    Add(kPutBack, WC_BUTTONW, L"P&ut back what it held", button);
    Add(kStop, WC_BUTTONW, L"&Stop", button);
    Add(kClose, WC_BUTTONW, L"Close", button);
    Add(kStep, WC_STATICW, L"", note);
    HWND progress = Add(kProgress, PROGRESS_CLASSW, L"", 0);
    SetAccessibleName(progress, L"Progress");
    Add(kHeadlineMark, WC_STATICW, L"", SS_OWNERDRAW);
    Add(kHeadline, WC_STATICW, L"", note);
    SetAccessibleName(Add(kChanges, WC_LISTBOXW, L"",
                          WS_TABSTOP | WS_VSCROLL | LBS_NOSEL | LBS_NOINTEGRALHEIGHT,
                          WS_EX_CLIENTEDGE),
                      L"What the run changed");
    SetAccessibleName(Add(kDetails, WC_EDITW, L"", shownText, WS_EX_CLIENTEDGE), L"Details");
    static_assert(kMessages == kShowMessages + TMessagesPanel::kControls - 1);
    messages_.emplace(handle_, kShowMessages, errors_, [this] { Layout(); });
    for (const int id : {kProgrammer, kPort, kPart, kBaud}) {
        SendMessageW(Item(id), CB_SETMINVISIBLE, kVisibleListEntries, 0);
    }
}

void TBoardDialog::SetFonts() {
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
        case kPreview:
        case kChanges:
        case kDetails:
            // What the board holds is laid out in columns; the changes' arrows are in this font,
            // and not in the window's.
            font = fixedFont_;
            break;
        case kHeadline:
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

// Places every control at the dialog's density: the labels beside their fields, what Write puts
// in beside them, then the buttons, the run's step and bar, its headline, what it changed and
// its details, and avrdude's messages when shown, on which the dialog's height depends. The note
// about ports keeps its place while hidden and the bar is always there: nothing jumps when a run
// starts; the list of changes takes its place once a run has changed something.
void TBoardDialog::Layout() {
    const auto scaled = [this](int length) {
        return Scaled(length, dpi_);
    };
    const auto place = [this](int id, int left, int top, int width, int height) {
        SetWindowPos(Item(id), nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    const int line = LineOf(handle_, font_).cy;
    const SIZE fixed = LineOf(handle_, fixedFont_);
    const int boxBorder = 2 * GetSystemMetricsForDpi(SM_CXEDGE, dpi_) + scaled(4);
    const auto caption = [this](int id, HFONT font) {
        return Measured(handle_, font, WindowText(Item(id)));
    };
    const auto buttonWidth = [&](int id) {
        return std::max<int>(scaled(kMinimumButtonWidth),
                             caption(id, font_).cx + scaled(kButtonPadding));
    };

    const int margin = scaled(kMargin);
    const int gap = scaled(kGap);
    // The longest caption and a space more, as the form's labels have it (Wine draws some
    // captions wider than it measures them).
    int labelWidth = 0;
    for (const int id : {kProgrammerLabel, kPortLabel, kPartLabel, kBaudLabel}) {
        labelWidth = std::max<int>(labelWidth, caption(id, font_).cx);
    }
    labelWidth += Measured(handle_, font_, L" ").cx;
    const int fieldLeft = margin + labelWidth + gap;
    const int fieldWidth = scaled(kFieldWidth);
    const int listHeight = scaled(kListHeight);
    int top = margin;
    // A list beside its label. The window of a drop-down list includes the list below it.
    const auto labelled = [&](int label, int id, int width) {
        place(label, margin, top + (listHeight - line) / 2, labelWidth, line);
        HWND list = Item(id);
        const auto entry = static_cast<int>(SendMessageW(list, CB_GETITEMHEIGHT, 0, 0));
        place(id, fieldLeft, top, width, listHeight + kVisibleListEntries * entry);
        SetClosedHeight(list, listHeight);
        top += listHeight + gap;
    };
    labelled(kProgrammerLabel, kProgrammer, fieldWidth);
    const int refreshWidth = buttonWidth(kRefresh);
    place(kRefresh, fieldLeft + fieldWidth - refreshWidth, top - scaled(1), refreshWidth,
          scaled(kButtonHeight));
    labelled(kPortLabel, kPort, fieldWidth - refreshWidth - gap);
    place(kNoPortNote, fieldLeft, top - gap / 2, fieldWidth, kNoteLines * line);
    top += kNoteLines * line;
    labelled(kPartLabel, kPart, fieldWidth);
    labelled(kBaudLabel, kBaud, scaled(kBaudWidth));
    const int previewLeft = fieldLeft + fieldWidth + 2 * gap;
    const int previewWidth =
        kPreviewColumns * fixed.cx + boxBorder + GetSystemMetricsForDpi(SM_CXVSCROLL, dpi_);
    place(kPreview, previewLeft, margin, previewWidth, top - gap - margin);
    const int right = previewLeft + previewWidth;
    const int width = right - margin;

    top += gap;
    const int buttonHeight = scaled(kButtonHeight);
    int left = margin;
    for (const int id : {kWrite, kRead, kPutBack, kStop}) {
        place(id, left, top, buttonWidth(id), buttonHeight);
        left += buttonWidth(id) + gap;
    }
    place(kClose, right - buttonWidth(kClose), top, buttonWidth(kClose), buttonHeight);
    top += buttonHeight + 2 * gap;
    place(kStep, margin, top, width, kStepLines * line);
    top += kStepLines * line;
    place(kProgress, margin, top, width, scaled(kProgressHeight));
    top += scaled(kProgressHeight) + 2 * gap;
    const int mark = scaled(kMarkSize);
    const int bold = LineOf(handle_, boldFont_).cy;
    place(kHeadlineMark, margin, top, mark, mark);
    place(kHeadline, margin + mark + gap, top + std::min(0, (mark - bold) / 2), width - mark - gap,
          kHeadlineLines * bold);
    top += std::max(mark, kHeadlineLines * bold) + gap;
    // What a run changed takes its place only once there is a change to show.
    if (!model_.View().Changes.empty()) {
        const auto item = static_cast<int>(SendMessageW(Item(kChanges), LB_GETITEMHEIGHT, 0, 0));
        place(kChanges, margin, top, width, kChangesLines * item + boxBorder);
        top += kChangesLines * item + boxBorder + gap;
    }
    place(kDetails, margin, top, width, kDetailsLines * fixed.cy + boxBorder);
    top += kDetailsLines * fixed.cy + boxBorder + gap;
    top = messages_->Place(margin, top, width, dpi_);
    FitClientArea(handle_, {right + margin, top + margin - gap}, dpi_);
}

void TBoardDialog::ReadAvrdude() {
    try {
        const std::filesystem::path found = FindAvrdude(std::nullopt, TFrontEnd::Window);
        const TAvrdudeLists lists = ReadAvrdudeLists(found);
        programmers_ = lists.Programmers;
        parts_ = UsualPartsFirst(lists.Parts);
        Fill(Item(kProgrammer), programmers_);
        Fill(Item(kPart), parts_);
        avrdude_ = found;
    } catch (const Exception& error) {
        avrdudeProblem_ = ShownErrorText(error.Message());
    }
}

// The choices kept from the last run; a programmer, else avrdude's first.
void TBoardDialog::ChooseAgain() {
    const TBoardChoices choices = LoadBoardChoices();
    const int programmer = IndexOf(programmers_, choices.Programmer);
    SendMessageW(Item(kProgrammer), CB_SETCURSEL, static_cast<WPARAM>(std::max(programmer, 0)), 0);
    SendMessageW(Item(kPart), CB_SETCURSEL, static_cast<WPARAM>(IndexOf(parts_, choices.Part)), 0);
    SetWindowTextW(Item(kPort), WideFromUtf8(choices.Port).c_str());
    SetWindowTextW(Item(kBaud), WideFromUtf8(choices.Baud).c_str());
    RefreshPorts();
}

void TBoardDialog::RefreshPorts() {
    const std::string chosen = PortName();
    const TPortChoice found = PortChoice(SerialPorts());
    ports_ = found.Ports;
    HWND port = Item(kPort);
    SendMessageW(port, CB_RESETCONTENT, 0, 0);
    for (const auto& each : ports_) {
        SendMessageW(port, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(PortText(each).c_str()));
    }
    ShowWindow(Item(kNoPortNote), ports_.empty() ? SW_SHOWNA : SW_HIDE);
    // The port kept stays chosen; with none kept, the one the list offers.
    const std::string wanted = chosen.empty() && found.Chosen ? *found.Chosen : chosen;
    std::wstring text = WideFromUtf8(wanted);
    for (const auto& each : ports_) {
        if (each.Name == wanted) {
            text = PortText(each);
        }
    }
    SetWindowTextW(port, text.c_str());
    UpdateReady();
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

// The connection as chosen; throws Exception for a baud rate that is no number.
TBoardConnection TBoardDialog::Connection() const {
    const int programmer = Selected(Item(kProgrammer));
    const int part = Selected(Item(kPart));
    return {programmer >= 0 ? programmers_.at(static_cast<std::size_t>(programmer)).Id : "",
            PortName(), part >= 0 ? parts_.at(static_cast<std::size_t>(part)).Id : "",
            BaudRateFromText(Utf8FromWide(WindowText(Item(kBaud))))};
}

void TBoardDialog::UpdateReady() {
    readyPending_ = false;
    std::string why;
    if (!avrdude_) {
        why = avrdudeProblem_;
    } else if (Selected(Item(kPart)) < 0) {
        why = kChooseThePart;
    } else {
        try {
            CheckConnection(Connection());
        } catch (const Exception& refused) {
            why = ShownErrorText(refused.Message());
        }
    }
    model_.SetReady(why.empty(), why);
    Draw();
}

void TBoardDialog::FormChanged() {
    const TImagePreview preview = form_.Preview();
    model_.SetImage(preview.Image, preview.Refusal);
    Draw();
}

TRestoreDialog::TChosenBoard TBoardDialog::ChosenBoard() const {
    TRestoreDialog::TChosenBoard board{std::nullopt, model_.View().NotReady};
    if (board.Why.empty()) {
        try {
            board.Connection = Connection();
        } catch (const Exception& refused) {
            board.Why = ShownErrorText(refused.Message());
        }
    }
    return board;
}

void TBoardDialog::OpenRestore() {
    try {
        if (!restore_) {
            restore_ = std::make_unique<TRestoreDialog>(
                handle_, errors_, [this] { return ChosenBoard(); }, avrdude_,
                [this] { return run_.Running(); }, [this] { RestoreChanged(); });
        }
        restore_->OpenWithBackupsNow();
    } catch (...) {
        errors_.HandleException(std::current_exception());
    }
}

// While the restore's run has the board, this dialog starts nothing and says why; the main
// window shows that run when both dialogs are out of sight.
void TBoardDialog::RestoreChanged() {
    if (!restore_) {
        return; // still being made
    }
    std::string other = restore_->Running() ? restore_->View().Status : std::string();
    if (other != otherRun_) {
        otherRun_ = std::move(other);
        model_.SetOtherRun(otherRun_);
        Draw();
    }
    changed_();
}

bool TBoardDialog::BoardBusy() const {
    return run_.Running() || (restore_ && restore_->Running());
}

std::string TBoardDialog::RestoreOutOfSight() const {
    const bool hidden = restore_ && restore_->Running() && IsWindowVisible(restore_->Handle()) == 0;
    return hidden && IsWindowVisible(handle_) == 0 ? restore_->View().Status : std::string();
}

void TBoardDialog::Open(TBoardAction action) {
    if (!run_.Running()) {
        RefreshPorts();
    }
    HWND button = Item(action == TBoardAction::Read ? kRead : kWrite);
    if (IsWindowEnabled(button) != 0) {
        lastFocus_ = button;
    } else if (lastFocus_ == nullptr) {
        lastFocus_ = Item(kProgrammer);
    }
    if (IsWindowVisible(handle_) == 0) {
        KeepOnMonitor(handle_);
        ShowWindow(handle_, SW_SHOW);
        changed_();
    }
    SetForegroundWindow(handle_);
    SetFocus(lastFocus_);
}

void TBoardDialog::Start(TBoardAction action, int button) {
    // One run at the board at a time: the restore's, or this dialog's.
    if (BoardBusy()) {
        return;
    }
    TBoardConnection connection = putBackTo_;
    if (action != TBoardAction::PutBack) {
        try {
            connection = Connection();
        } catch (const Exception&) {
            return; // the view says why, and the buttons are off
        }
    }
    if (action == TBoardAction::Write) {
        // The button's clamps and marks on the form, as the preview showed them.
        const std::optional<TConfigImage> image = form_.Take();
        if (!image) {
            return;
        }
        model_.SetImage(image);
    }
    const std::optional<TRunRequest> request = model_.Start(action, connection.Port, SteadyNow());
    if (!request) {
        Draw();
        return;
    }
    if (action != TBoardAction::PutBack) {
        SaveBoardChoices({connection.Programmer, connection.Port, connection.Part,
                          Utf8FromWide(WindowText(Item(kBaud)))});
    }
    startedBy_ = button;
    Run(*request, connection);
}

void TBoardDialog::Run(const TRunRequest& request, const TBoardConnection& connection) {
    lastRun_ = connection;
    writeRun_ = request.Task.Kind == TBoardTask::TKind::Write;
    messages_->Clear();
    try {
        run_.Start(handle_, connection, request.Task, request.Trust,
                   TBoardRunSettings{PathText(*avrdude_), std::nullopt});
    } catch (...) {
        errors_.HandleException(std::current_exception());
        model_.Failed(EBoardError("the run could not be started"), LocalNow());
        Draw();
        return;
    }
    SetTimer(handle_, kTickTimer, kTickMilliseconds, nullptr);
    Draw();
    SetFocus(Item(kStop));
}

void TBoardDialog::Take(TBoardEvent& event) {
    using TKind = TBoardEvent::TKind;
    switch (event.Kind) {
    case TKind::Messages:
        messages_->Append(event.Text);
        return;
    case TKind::Progress:
        model_.Progress(event.Stage, event.Progress, SteadyNow());
        break;
    case TKind::Waiting:
        model_.Waiting(SteadyNow());
        break;
    case TKind::BackupKept:
        model_.BackupKept(event.Text);
        return;
    case TKind::StopWaitsForTheWrite:
        model_.StopWaitsForTheWrite();
        break;
    case TKind::Done:
    case TKind::Failed:
        Finished(event);
        return;
    }
    Draw();
}

void TBoardDialog::Finished(TBoardEvent& event) {
    KillTimer(handle_, kTickTimer);
    run_.Finish();
    TellTheEnd(event, model_);
    if (event.Outcome && writeRun_ && model_.View().CanPutBack) {
        putBackTo_ = lastRun_;
    }
    const bool stopFocused = GetFocus() == Item(kStop) || GetFocus() == nullptr;
    Draw();
    if (stopFocused && IsWindowEnabled(Item(startedBy_)) != 0) {
        SetFocus(Item(startedBy_));
    }
    if (model_.View().Question) {
        // Asked once this run's end has been drawn, outside its event.
        PostMessageW(handle_, kAskMessage, 0, 0);
    }
}

void TBoardDialog::AskTheQuestion() {
    const std::optional<TDialogQuestion> question = model_.View().Question;
    if (!question) {
        return;
    }
    const std::optional<TRunRequest> request = model_.Answer(Ask(handle_, *question), SteadyNow());
    if (request) {
        Run(*request, lastRun_);
    } else {
        Draw();
    }
}

void TBoardDialog::Stop() {
    if (model_.Stop()) {
        run_.Cancel();
    }
    Draw();
}

// Close and Escape: during a run, asks whether to stop it or keep it running out of sight.
void TBoardDialog::Close() {
    if (const std::optional<TDialogQuestion> question = model_.CloseQuestion(false)) {
        if (Ask(handle_, *question)) {
            Stop(); // the dialog stays, to show what the stop left the board with
            return;
        }
    }
    ShowWindow(handle_, SW_HIDE);
    SetForegroundWindow(owner_);
    changed_();
}

bool TBoardDialog::AskToLeave() {
    if (restore_ && !restore_->AskToLeave()) {
        return false;
    }
    const std::optional<TDialogQuestion> question = model_.CloseQuestion(true);
    if (!question) {
        return true;
    }
    if (!Ask(owner_, *question)) {
        return false;
    }
    model_.Stop();
    run_.Stop(); // cancels the run and waits for its end
    return true;
}

void TBoardDialog::Draw() {
    const TBoardDialogView& view = model_.View();
    SetText(Item(kPreview), EditText(view.Preview));
    for (const int id : {kProgrammer, kPort, kRefresh, kPart, kBaud}) {
        Enable(Item(id), view.ChoicesEditable);
    }
    if (restore_) {
        restore_->BoardChanged();
    }
    Enable(Item(kWrite), view.CanWrite);
    Enable(Item(kRead), view.CanRead);
    Enable(Item(kPutBack), view.CanPutBack);
    Enable(Item(kStop), view.CanStop);
    // With no run, the place of its step says why none can start, or what run has the board.
    DrawRunProgress(Item(kStep), Item(kProgress), view.Progress,
                    view.OtherRun.empty() ? view.NotReady : view.OtherRun);
    if (SetText(Item(kHeadline), WideFromUtf8(view.Headline))) {
        InvalidateRect(Item(kHeadlineMark), nullptr, TRUE);
        // A screen reader announces the run's end.
        NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, Item(kHeadline), OBJID_CLIENT, CHILDID_SELF);
    }
    HWND changes = Item(kChanges);
    SendMessageW(changes, LB_RESETCONTENT, 0, 0);
    for (const std::string& change : view.Changes) {
        SendMessageW(changes, LB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(WideFromUtf8(change).c_str()));
    }
    const bool shown = (static_cast<DWORD>(GetWindowLongW(changes, GWL_STYLE)) & WS_VISIBLE) != 0;
    if (shown == view.Changes.empty()) {
        ShowWindow(changes, view.Changes.empty() ? SW_HIDE : SW_SHOWNA);
        Layout();
        // The controls below have moved: what they left is painted again, not kept.
        RedrawWindow(handle_, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
    }
    if (SetText(Item(kDetails), EditText(view.Details))) {
        NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, Item(kDetails), OBJID_CLIENT, CHILDID_SELF);
    }
    if (changed_) {
        changed_();
    }
}

// The headline's mark, of its own shape for each end: a tick, a warning, a stop.
void TBoardDialog::DrawMark(const DRAWITEMSTRUCT& item) const {
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
    RECT bounds = item.rcItem;
    const int size = bounds.right - bounds.left;
    switch (model_.View().Result) {
    case TRunResult::None:
        break;
    case TRunResult::Succeeded: {
        // A tick in thick strokes: down from the left to the lowest point, then up to the right.
        HPEN pen = CreatePen(PS_SOLID, std::max(2, size / 6), kSucceededColour);
        HGDIOBJ previous = SelectObject(item.hDC, pen);
        const std::array<POINT, 3> tick{{{bounds.left + size / 8, bounds.top + size / 2},
                                         {bounds.left + size * 3 / 8, bounds.top + size * 3 / 4},
                                         {bounds.left + size * 7 / 8, bounds.top + size / 4}}};
        Polyline(item.hDC, tick.data(), static_cast<int>(tick.size()));
        SelectObject(item.hDC, previous);
        DeleteObject(pen);
        break;
    }
    case TRunResult::NothingDone:
    case TRunResult::MayHoldPart: {
        const bool part = model_.View().Result == TRunResult::MayHoldPart;
        DrawIconEx(item.hDC, bounds.left, bounds.top,
                   LoadIconW(nullptr, part ? IDI_ERROR : IDI_WARNING), size, size, 0, nullptr,
                   DI_NORMAL);
        break;
    }
    }
}

void TBoardDialog::Command(int id, int code) {
    if (messages_ && messages_->Command(id, code)) {
        return;
    }
    switch (id) {
    case kWrite:
    case kRead:
    case kPutBack:
        if (code == BN_CLICKED && IsWindowEnabled(Item(id)) != 0) {
            Start(id == kWrite  ? TBoardAction::Write
                  : id == kRead ? TBoardAction::Read
                                : TBoardAction::PutBack,
                  id);
        }
        break;
    case kStop:
        if (code == BN_CLICKED) {
            Stop();
        }
        break;
    case kRefresh:
        if (code == BN_CLICKED) {
            RefreshPorts();
        }
        break;
    case kProgrammer:
    case kPort:
    case kPart:
    case kBaud:
        if (code == CBN_KILLFOCUS) {
            // The tail a completion selected stays no longer marked once the field is left.
            SendMessageW(Item(id), CB_SETEDITSEL, 0, MAKELPARAM(-1, 0));
        }
        // A list's edit part follows its selection after the notification: the choices are
        // checked once it has.
        if ((code == CBN_SELCHANGE || code == CBN_EDITCHANGE) && !readyPending_) {
            readyPending_ = true;
            PostMessageW(handle_, kCheckReadyMessage, 0, 0);
        }
        break;
    case kClose:
    case IDCANCEL: // Esc
        Close();
        break;
    default:
        break; // IDOK (Enter) starts nothing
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
    case kCheckReadyMessage:
        UpdateReady();
        return 0;
    case kAskMessage:
        AskTheQuestion();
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
        // What a dialog procedure does for IsDialogMessage: a label's access key moves the focus
        // to the label, then on to the field after it.
        MoveFocus(handle_, wParam, lParam);
        return 0;
    case WM_DRAWITEM:
        DrawMark(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(lParam) == Item(kHeadline)) {
            auto* const dc = reinterpret_cast<HDC>(wParam);
            const TRunResult result = model_.View().Result;
            SetTextColor(dc, result == TRunResult::Succeeded     ? kSucceededColour
                             : result == TRunResult::NothingDone ? kNothingDoneColour
                                                                 : kMayHoldPartColour);
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        break;
    case WM_CLOSE:
        Close();
        return 0;
    case WM_ACTIVATE:
        KeepFocusAcrossActivation(handle_, wParam, lastFocus_);
        return 0;
    case WM_DPICHANGED:
        dpi_ = LOWORD(wParam);
        SetFonts();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(handle_, message, wParam, lParam);
}

} // namespace vardel::win32
