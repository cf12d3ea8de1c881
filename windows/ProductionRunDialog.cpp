/*
 * Runs a dialog that writes a series of boards, one after another. Start turns the controls into a
 * connection, the boards' rows and a new run object; from then on a window timer calls Advance,
 * which asks the run for its next step and carries it out. A write is handed to board_, whose
 * events come back as window messages; Take logs the finished board and reports it to the run.
 * Between boards writing_ is zero, and while it is not, Advance asks for nothing. Draw shows
 * everything from the run's view, so code that changes the run's state has to reach Draw
 * afterwards.
 */
#include "ProductionRunDialog.h"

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
#include "board/RunLog.h"
#include "platform/ApplicationText.h"
#include "platform/ClockTime.h"
#include "platform/PathText.h"
#include "platform/PortPresence.h"
#include "platform/SerialPorts.h"
#include "platform/windows/WideText.h"

#include <algorithm>
#include <array>
#include <commctrl.h>
#include <commdlg.h>
#include <fstream>
#include <sstream>

namespace vardel::win32 {
namespace {

constexpr const wchar_t* kWindowClass = L"TProductionRunDialog";
constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU;
// The tool window style gives a narrow caption and keeps the dialog off the taskbar.
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT;
constexpr UINT_PTR kPortTimer = 1;
// Used twice: as the count a combo box shows before it scrolls, and in Layout for the height that
// its dropped list needs.
constexpr int kVisibleListEntries = 12;
// The empty first entry lets a rate chosen earlier be taken back from the list.
constexpr std::array<const wchar_t*, 4> kBaudRates{L"", L"19200", L"57600", L"115200"};

// The layout, in pixels at 96 pixels per inch; the texts' heights follow their fonts.
constexpr int kMargin = 8;
constexpr int kGap = 6;
constexpr int kFieldWidth = 250;
constexpr int kNumberWidth = 70;
constexpr int kWidth = 470;
constexpr int kListHeight = 21;
constexpr int kButtonHeight = 23;
constexpr int kMinimumButtonWidth = 75;
// Added to a caption's width; the sum counts only above the minimum button width. At 96 pixels per
// inch a caption of 40 pixels gives 58 and so a button of 75, one of 80 gives 98.
constexpr int kButtonPadding = 18;
// Room for the round or square mark beside a caption; it also indents the table's entry under its
// radio button.
constexpr int kRadioPadding = 22;
constexpr int kPanelFontHeight = 36;
constexpr int kPanelPadding = 8;
constexpr int kStatusLines = 2;
constexpr int kMessageLines = 4;
constexpr int kRecentLines = 6;

// The panel's colours: white words on green for a board written, on red for one that failed.
constexpr COLORREF kWrittenColour = RGB(0x1B, 0x6B, 0x1B);
constexpr COLORREF kFailedColour = RGB(0xA0, 0x00, 0x00);

bool Checked(HWND button) {
    return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Draw runs at each timer tick between boards, so a text that already stands there is not set
// again, which spares the control a repaint.
void SetText(HWND control, const std::string& text) {
    const std::wstring wide = WideFromUtf8(text);
    if (WindowText(control) != wide) {
        SetWindowTextW(control, wide.c_str());
    }
}

// A whole number of at least `least` typed in `entry`, named `what` when it is none.
int NumberIn(HWND entry, int least, const std::string& what) {
    const std::string text = Utf8FromWide(WindowText(entry));
    std::istringstream in(text);
    int number = 0;
    // After the number only blanks may follow: "12 " gives 12, while "12x", "1.5" and an empty
    // text are refused. A number too large for an int fails the extraction and is refused as well.
    if (!(in >> number) || !(in >> std::ws).eof() || number < least) {
        throw EBoardSettingError(what + " must be a whole number of " + std::to_string(least) +
                                 " or more, not \"" + text + "\"");
    }
    return number;
}

} // namespace

TProductionRunDialog::TProductionRunDialog(HWND owner, IExceptionHandler& errors, TFormSource form)
    : owner_(owner)
    , errors_(errors)
    , form_(std::move(form))
    , writtenBrush_(CreateSolidBrush(kWrittenColour))
    , failedBrush_(CreateSolidBrush(kFailedColour)) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    RegisterDialogClass(instance, kWindowClass, &TProductionRunDialog::WindowProc);
    RECT beside{};
    GetWindowRect(owner_, &beside);
    // The returned handle is not used: OwnedWindowMessage fills handle_ at WM_NCCREATE, while this
    // call still runs. The size is zero because Layout fits the window to its contents later, and
    // without WS_VISIBLE the window stays hidden until Open.
    CreateWindowExW(kExStyle, kWindowClass, L"Production run", kStyle, beside.right + kMargin,
                    beside.top, 0, 0, owner_, nullptr, instance, this);
    if (handle_ == nullptr) {
        throw std::runtime_error("the Production run dialog cannot be created");
    }
    // The order matters from here: SetFonts goes through the child windows and scales by dpi_, so
    // the controls and the density come first. ReadAvrdude then fills the lists, and Draw comes
    // last because it shows the problem ReadAvrdude may have found.
    CreateControls();
    dpi_ = WindowDpi(owner_);
    SetFonts();
    ReadAvrdude();
    Draw();
}

TProductionRunDialog::~TProductionRunDialog() {
    // Stopped first, while the window that board_ was given for its events still exists.
    board_.Stop();
    // Windows destroys an owned window together with its owner. In that case WM_NCDESTROY has
    // already made handle_ null and there is nothing left to destroy.
    if (handle_ != nullptr) {
        DestroyWindow(handle_);
    }
    // The fonts and brushes go after the window, since its controls use them for as long as they
    // exist.
    for (HGDIOBJ object : std::initializer_list<HGDIOBJ>{font_, panelFont_, fixedFont_,
                                                         writtenBrush_, failedBrush_}) {
        DeleteObject(object);
    }
}

// Makes a child at zero size, which Layout places later. For a child window the menu argument of
// CreateWindowExW carries the control's id.
HWND TProductionRunDialog::Add(int id, const wchar_t* className, const wchar_t* text, DWORD style,
                               DWORD exStyle) {
    return CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                           handle_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

// The order of creation is the tab order, and Layout keeps it by placing with SWP_NOZORDER. Each
// label comes directly before its field, because a label's access key moves the focus to the next
// control that takes it. A new control therefore has to be added at its place in this order.
void TProductionRunDialog::CreateControls() {
    constexpr DWORD list = WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
    constexpr DWORD editableList = WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;
    constexpr DWORD button = WS_TABSTOP | BS_PUSHBUTTON;
    constexpr DWORD label = SS_LEFTNOWORDWRAP;
    constexpr DWORD note = SS_LEFT | SS_NOPREFIX;
    constexpr DWORD entry = WS_TABSTOP | ES_AUTOHSCROLL;
    Add(kRunProgrammerLabel, WC_STATICW, L"&Programmer:", label);
    SetAccessibleName(Add(kRunProgrammer, WC_COMBOBOXW, L"", list), L"Programmer");
    Add(kRunPortLabel, WC_STATICW, L"P&ort:", label);
    SetAccessibleName(Add(kRunPort, WC_COMBOBOXW, L"", editableList), L"Port");
    Add(kRunPartLabel, WC_STATICW, L"P&art:", label);
    HWND part = Add(kRunPart, WC_COMBOBOXW, L"", editableList);
    SetAccessibleName(part, L"Part");
    CompleteTypedText(part);
    Add(kRunBaudLabel, WC_STATICW, L"Ba&ud rate:", label);
    HWND baud = Add(kRunBaud, WC_COMBOBOXW, L"", editableList);
    SetAccessibleName(baud, L"Baud rate");
    for (const wchar_t* rate : kBaudRates) {
        SendMessageW(baud, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rate));
    }
    // WS_GROUP here opens the group of the two radio buttons, and WS_GROUP on the table's entry
    // closes it. Within the group the arrow keys move between the two, and a click on one clears
    // the other.
    Add(kRunFromForm, WC_BUTTONW, L"Every board gets the &form's settings",
        WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON);
    Add(kRunFromTable, WC_BUTTONW, L"One row each of a &table of boards (CSV):",
        BS_AUTORADIOBUTTON);
    SendMessageW(Item(kRunFromForm), BM_SETCHECK, BST_CHECKED, 0);
    SetAccessibleName(
        Add(kRunTable, WC_EDITW, L"", WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE),
        L"Table of boards");
    Add(kRunBrowse, WC_BUTTONW, L"Bro&wse\u2026", button);
    Add(kRunSettleLabel, WC_STATICW, L"Sett&le time (ms):", label);
    SetAccessibleName(Add(kRunSettle, WC_EDITW, L"1000", entry, WS_EX_CLIENTEDGE),
                      L"Settle time (ms)");
    Add(kRunCountLabel, WC_STATICW, L"Boards to write (empty: &no end):", label);
    SetAccessibleName(Add(kRunCount, WC_EDITW, L"", entry, WS_EX_CLIENTEDGE), L"Boards to write");
    Add(kRunPortStays, WC_BUTTONW,
        L"The port stays (boards swapped behind it): a boar&d for each press",
        WS_TABSTOP | BS_AUTOCHECKBOX);
    Add(kRunStart, WC_BUTTONW, L"&Start", button);
    // Shares the access key T with the radio button for the table. Draw enables that one only
    // while no run goes on and this one only during a run, so the key has one enabled target at a
    // time.
    Add(kRunStop, WC_BUTTONW, L"S&top", button);
    Add(kRunGoOn, WC_BUTTONW, L"&Go on with the next board", button);
    Add(kRunArm, WC_BUTTONW, L"Write the ne&xt board", button);
    Add(kRunClose, WC_BUTTONW, L"Close", button);
    Add(kRunStatus, WC_STATICW, L"", note);
    SetAccessibleName(Add(kRunPanel, WC_STATICW, L"", SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX),
                      L"Last board");
    // A read-only entry rather than a static text, so that a message longer than its four lines
    // can be scrolled and copied.
    SetAccessibleName(Add(kRunMessage, WC_EDITW, L"",
                          WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                          WS_EX_CLIENTEDGE),
                      L"What the last board got");
    Add(kRunCounters, WC_STATICW, L"", note);
    Add(kRunRecentLabel, WC_STATICW, L"Last boards:", label);
    // Without LBS_NOINTEGRALHEIGHT the list box would shrink itself to whole lines and no longer
    // fill the height that Layout counts on for the row below.
    SetAccessibleName(Add(kRunRecent, WC_LISTBOXW, L"",
                          WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOSEL | LBS_NOINTEGRALHEIGHT,
                          WS_EX_CLIENTEDGE),
                      L"Last boards");
    Add(kRunLogLabel, WC_STATICW, L"Log:", label);
    SetAccessibleName(
        Add(kRunLog, WC_EDITW, L"", WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY, WS_EX_CLIENTEDGE),
        L"Log");
    for (const int id : {kRunProgrammer, kRunPort, kRunPart, kRunBaud}) {
        SendMessageW(Item(id), CB_SETMINVISIBLE, kVisibleListEntries, 0);
    }
}

// Makes the three fonts anew for dpi_, gives each child its font and lays the dialog out again,
// since the measured texts change with the fonts. The constructor and WM_DPICHANGED both set dpi_
// before they call it.
void TProductionRunDialog::SetFonts() {
    for (HFONT font : {font_, panelFont_, fixedFont_}) {
        DeleteObject(font);
    }
    font_ = CreateDesignFont(dpi_);
    fixedFont_ = CreateFixedPitchFont(dpi_);
    // A negative height asks for the height of the characters without the internal leading: -36 at
    // 96 pixels per inch.
    panelFont_ = CreateFontW(-Scaled(kPanelFontHeight, dpi_), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
    for (HWND child = GetWindow(handle_, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(child);
        // The boards' lines are laid out in columns.
        HFONT font = id == kRunPanel ? panelFont_ : id == kRunRecent ? fixedFont_ : font_;
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    Layout();
}

// Places every control at the dialog's density: the settings, each beside its label; the
// buttons; then what the run shows, top to bottom.
void TProductionRunDialog::Layout() {
    const auto scaled = [this](int length) {
        return Scaled(length, dpi_);
    };
    const auto place = [this](int id, int left, int top, int width, int height) {
        SetWindowPos(Item(id), nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    const auto caption = [this](int id) {
        return static_cast<int>(Measured(handle_, font_, WindowText(Item(id))).cx);
    };
    const auto buttonWidth = [&](int id) {
        return std::max<int>(scaled(kMinimumButtonWidth), caption(id) + scaled(kButtonPadding));
    };
    const int line = LineOf(handle_, font_).cy;
    const int margin = scaled(kMargin);
    const int gap = scaled(kGap);
    const int width = scaled(kWidth);
    // The width excludes the margins. At 96 pixels per inch the right edge is 8 + 470 = 478, and
    // the client area fitted at the end is 478 + 8 = 486 wide.
    const int right = margin + width;
    const int listHeight = scaled(kListHeight);
    const int buttonHeight = scaled(kButtonHeight);
    // One column for all six labels, as wide as the widest caption and a blank, so that the fields
    // of both blocks start at the same left edge.
    int labelWidth = 0;
    for (const int id : {kRunProgrammerLabel, kRunPortLabel, kRunPartLabel, kRunBaudLabel,
                         kRunSettleLabel, kRunCountLabel}) {
        labelWidth = std::max(labelWidth, caption(id));
    }
    labelWidth += static_cast<int>(Measured(handle_, font_, L" ").cx);
    const int fieldLeft = margin + labelWidth + gap;
    int top = margin;
    // Places one row and moves `top` on to the next, by 21 + 6 = 27 pixels at 96 pixels per inch.
    // The label is centred on its field: a text line of 13 pixels starts (21 - 13) / 2 = 4 pixels
    // lower.
    const auto labelled = [&](int label, int id, int fieldWidth, bool list) {
        place(label, margin, top + (listHeight - line) / 2, labelWidth, line);
        if (list) {
            const auto entry = static_cast<int>(SendMessageW(Item(id), CB_GETITEMHEIGHT, 0, 0));
            // The height given to a combo box includes its dropped list. With entries of 15 pixels
            // it is 21 + 12 * 15 = 201, and the closed part is then set on its own.
            place(id, fieldLeft, top, fieldWidth, listHeight + kVisibleListEntries * entry);
            SetClosedHeight(Item(id), listHeight);
        } else {
            place(id, fieldLeft, top, fieldWidth, listHeight);
        }
        top += listHeight + gap;
    };
    // Wide labels narrow the fields instead of pushing them past the right edge. With labels of
    // 230 pixels the fields start at 8 + 230 + 6 = 244, which leaves 478 - 244 = 234 of the 250
    // wanted.
    const int fieldWidth = std::min(scaled(kFieldWidth), right - fieldLeft);
    labelled(kRunProgrammerLabel, kRunProgrammer, fieldWidth, true);
    labelled(kRunPortLabel, kRunPort, fieldWidth, true);
    labelled(kRunPartLabel, kRunPart, fieldWidth, true);
    labelled(kRunBaudLabel, kRunBaud, scaled(kNumberWidth) * 2, true);
    place(kRunFromForm, margin, top, caption(kRunFromForm) + scaled(kRadioPadding), line + gap);
    top += line + gap + gap / 2;
    const int radioWidth = caption(kRunFromTable) + scaled(kRadioPadding);
    place(kRunFromTable, margin, top, radioWidth, line + gap);
    top += line + gap + gap / 2;
    const int browseWidth = buttonWidth(kRunBrowse);
    place(kRunTable, margin + scaled(kRadioPadding), top,
          width - scaled(kRadioPadding) - browseWidth - gap, listHeight);
    // The button is two pixels higher than the entry beside it, so starting one pixel above
    // centres it.
    place(kRunBrowse, right - browseWidth, top - scaled(1), browseWidth, buttonHeight);
    top += buttonHeight + gap;
    labelled(kRunSettleLabel, kRunSettle, scaled(kNumberWidth), false);
    labelled(kRunCountLabel, kRunCount, scaled(kNumberWidth), false);
    place(kRunPortStays, margin, top, caption(kRunPortStays) + scaled(kRadioPadding), line + gap);
    top += line + gap + gap / 2;

    top += gap;
    int left = margin;
    for (const int id : {kRunStart, kRunStop}) {
        place(id, left, top, buttonWidth(id), buttonHeight);
        left += buttonWidth(id) + gap;
    }
    // One of the two shows: Write the next board where the port stays, which also goes on after a
    // board that failed, else Go on.
    for (const int id : {kRunGoOn, kRunArm}) {
        place(id, left, top, buttonWidth(id), buttonHeight);
    }
    place(kRunClose, right - buttonWidth(kRunClose), top, buttonWidth(kRunClose), buttonHeight);
    top += buttonHeight + 2 * gap;
    place(kRunStatus, margin, top, width, kStatusLines * line);
    top += kStatusLines * line + gap;
    const int panel = LineOf(handle_, panelFont_).cy + 2 * scaled(kPanelPadding);
    place(kRunPanel, margin, top, width, panel);
    top += panel + gap;
    // What a box needs beyond its lines: its two sunken edges and a little inner space. With edges
    // of 2 pixels this is 2 * 2 + 4 = 8, and four message lines of 13 pixels make a box of 60.
    const int boxBorder = 2 * GetSystemMetricsForDpi(SM_CXEDGE, dpi_) + scaled(4);
    place(kRunMessage, margin, top, width, kMessageLines * line + boxBorder);
    top += kMessageLines * line + boxBorder + gap;
    place(kRunCounters, margin, top, width, line);
    top += line + gap;
    place(kRunRecentLabel, margin, top, width, line);
    top += line + gap / 2;
    const int fixedLine = LineOf(handle_, fixedFont_).cy;
    const int scrollBar = GetSystemMetricsForDpi(SM_CYHSCROLL, dpi_);
    // The horizontal scroll bar's height is added, so that six lines still show when a long line
    // brings the bar up.
    place(kRunRecent, margin, top, width, kRecentLines * fixedLine + boxBorder + scrollBar);
    top += kRecentLines * fixedLine + boxBorder + scrollBar + gap;
    const int logLabel = caption(kRunLogLabel) + gap;
    place(kRunLogLabel, margin, top + (listHeight - line) / 2, logLabel, line);
    place(kRunLog, margin + logLabel, top, width - logLabel, listHeight);
    top += listHeight + margin;
    // The height is known only here, as the sum of the rows above, so a row added to the layout
    // enlarges the window by itself.
    FitClientArea(handle_, {right + margin, top}, dpi_);
}

void TProductionRunDialog::ReadAvrdude() {
    try {
        const std::filesystem::path found = FindAvrdude(std::nullopt, TFrontEnd::Window);
        const TAvrdudeLists lists = ReadAvrdudeLists(found);
        programmers_ = lists.Programmers;
        // Kept in the order in which the list shows them, because Connection uses the index of the
        // chosen entry to look up the part here. The same holds for programmers_, and neither list
        // may be given a sorting style.
        parts_ = UsualPartsFirst(lists.Parts);
        Fill(Item(kRunProgrammer), programmers_);
        Fill(Item(kRunPart), parts_);
        // Set last, so that avrdude_ holds a path only once both lists have been read and filled
        // in. Start and Draw take an empty avrdude_ to mean that avrdudeProblem_ tells the reason.
        avrdude_ = found;
    } catch (const Exception& error) {
        avrdudeProblem_ = ShownErrorText(error.Message());
    }
    // The choices of the Board dialog, kept from its last run.
    const TBoardChoices choices = LoadBoardChoices();
    // A negative index falls back to the first programmer. The part gets no such fallback: its
    // index is passed on as it is, and -1 leaves nothing chosen, so that Connection asks for a
    // part rather than taking one the user did not pick.
    const int programmer = IndexOf(programmers_, choices.Programmer);
    SendMessageW(Item(kRunProgrammer), CB_SETCURSEL, static_cast<WPARAM>(std::max(programmer, 0)),
                 0);
    SendMessageW(Item(kRunPart), CB_SETCURSEL, static_cast<WPARAM>(IndexOf(parts_, choices.Part)),
                 0);
    // The ports are listed once, when the dialog is made. One that appears later can be typed, and
    // the kept port is set as text below whether or not it is in the list.
    for (const TSerialPort& port : SerialPorts()) {
        SendMessageW(Item(kRunPort), CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(WideFromUtf8(port.Name).c_str()));
    }
    SetWindowTextW(Item(kRunPort), WideFromUtf8(choices.Port).c_str());
    SetWindowTextW(Item(kRunBaud), WideFromUtf8(choices.Baud).c_str());
}

// The connection as chosen; throws for one that cannot be taken.
TBoardConnection TProductionRunDialog::Connection() const {
    // Programmer and part are taken by their index in the list, port and baud rate by their text,
    // so that the last two may be values the lists do not hold.
    const int programmer = Selected(Item(kRunProgrammer));
    const int part = Selected(Item(kRunPart));
    TBoardConnection connection{
        programmer >= 0 ? programmers_.at(static_cast<std::size_t>(programmer)).Id : "",
        Utf8FromWide(WindowText(Item(kRunPort))),
        part >= 0 ? parts_.at(static_cast<std::size_t>(part)).Id : "",
        BaudRateFromText(Utf8FromWide(WindowText(Item(kRunBaud))))};
    if (connection.Part.empty()) {
        throw EBoardSettingError(kChooseThePart);
    }
    CheckConnection(connection);
    // Asked for even when the port is marked as staying, so that choice does not admit other kinds
    // of port.
    if (!PortComesAndGoes(connection.Port)) {
        throw EBoardSettingError("A production run takes a COM port, which comes with each board "
                                 "and goes with it; \"" +
                                 connection.Port + "\" is none.");
    }
    return connection;
}

// The boards' images: one per row of the table, or the form's for every board (`repeat`). Empty
// when the form has shown why it has none.
std::vector<TBoardRow> TProductionRunDialog::Rows(bool& repeat) const {
    repeat = !Checked(Item(kRunFromTable));
    if (repeat) {
        const std::optional<TConfigImage> image = form_.Take();
        if (!image) {
            return {};
        }
        return {TBoardRow{1, *image}};
    }
    const std::filesystem::path table = PathFromUtf8(Utf8FromWide(WindowText(Item(kRunTable))));
    // Binary mode leaves the line ends as they are in the file; ReadBoardRows gets the bytes
    // unchanged.
    std::ifstream in(table, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Catches a file that did not open. An empty file passes, since copying nothing marks `text`
    // as failed and not `in`, and is left to ReadBoardRows.
    if (!in) {
        throw EBoardRowsError("the table of boards \"" + PathText(table) + "\" cannot be read");
    }
    // The clamped entries are gathered and shown in one message, not one each. An entry of 900 in
    // row 3 with a limit of 800 adds a line that starts with "row 3:" and ends with "900 is
    // written as 800". The message only informs: the rows are used with the clamped values.
    std::string clamps;
    std::vector<TBoardRow> rows =
        ReadBoardRows(text.str(), form_.Settings(), [&clamps](std::size_t row, const auto& clamp) {
            clamps += "\nrow " + std::to_string(row) + ": " + clamp.Axis + " " + clamp.Quantity +
                      " " + clamp.Entered + " is written as " + clamp.Used;
        });
    if (!clamps.empty()) {
        MessageBoxW(handle_,
                    WideFromUtf8("Entries of the table beyond their limits:" + clamps).c_str(),
                    L"Production run", MB_OK | MB_ICONINFORMATION);
    }
    return rows;
}

void TProductionRunDialog::Browse() {
    // Zeroed because the dialog reads the buffer as the file name to start with.
    std::array<wchar_t, MAX_PATH> file{};
    OPENFILENAMEW open{};
    open.lStructSize = sizeof(open);
    open.hwndOwner = handle_;
    // Pairs of a name and a pattern, closed by an empty string; the literal's own terminating null
    // supplies the second of the two nulls at the end.
    open.lpstrFilter = L"Tables of boards (*.csv)\0*.csv\0All files\0*.*\0";
    open.lpstrFile = file.data();
    open.nMaxFile = static_cast<DWORD>(file.size());
    open.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (GetOpenFileNameW(&open) != 0) {
        SetWindowTextW(Item(kRunTable), file.data());
        // A click and not BM_SETCHECK, which would mark this radio button without clearing the
        // other one.
        SendMessageW(Item(kRunFromTable), BM_CLICK, 0, 0);
    }
}

void TProductionRunDialog::Start() {
    if (run_ && !run_->View().End) {
        return;
    }
    try {
        if (!avrdude_) {
            throw EBoardError(avrdudeProblem_);
        }
        // Whatever may refuse the settings comes before run_ is replaced, so that a start that
        // fails leaves the former run in place and starts no timer.
        const TBoardConnection connection = Connection();
        const int settle = NumberIn(Item(kRunSettle), 0, "The settle time");
        // An empty count means a run without end, so it is tested before NumberIn, which refuses
        // an empty text. A typed 0 is refused too, as the least count is 1.
        const std::wstring countText = WindowText(Item(kRunCount));
        const std::optional<int> count =
            countText.empty() ? std::nullopt
                              : std::optional<int>(NumberIn(Item(kRunCount), 1, "The count"));
        bool repeat = true;
        std::vector<TBoardRow> rows = Rows(repeat);
        if (rows.empty()) {
            return;
        }
        HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        const TResolvedConnection resolved = ResolveConnection(*avrdude_, connection);
        SetCursor(previous);
        log_ = RunLogPath(std::nullopt, LocalTimeOf(TimeNow()));
        // Kept for the whole run: Advance takes the port and each board's write from here and does
        // not look at the controls again.
        setup_ = TRunBoardSetup{connection, resolved,
                                TBoardTrust{false, TFrontEnd::Window, std::nullopt},
                                TBoardRunSettings{PathText(*avrdude_), std::nullopt}};
        // Saved only after the connection has been accepted and resolved, so settings that were
        // refused are not offered next time. The baud rate is kept as typed.
        SaveBoardChoices({connection.Programmer, connection.Port, connection.Part,
                          Utf8FromWide(WindowText(Item(kRunBaud)))});
        // How the run is armed is settled here, once. Draw disables the check box while the run
        // goes on, so later calls of PortStays still agree with what the run was given.
        run_ = std::make_unique<TProductionRun>(
            TProductionSettings{connection.Port, std::chrono::milliseconds(settle), count, true,
                                PathText(log_), PortStays() ? TArming::Operator : TArming::Port},
            std::move(rows), repeat);
    } catch (...) {
        errors_.HandleException(std::current_exception());
        return;
    }
    // The timer repeats Advance; the call after it makes the first step happen now instead of one
    // interval later.
    SetTimer(handle_, kPortTimer, static_cast<UINT>(kPortPoll.count()), nullptr);
    Advance();
    // Advance has redrawn the buttons and so disabled Start, which held the focus if it was
    // clicked. The focus moves on to a button the run can use.
    SetFocus(Item(run_->View().CanArm ? kRunArm : kRunStop));
}

bool TProductionRunDialog::PortStays() const {
    return SendMessageW(Item(kRunPortStays), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Does what the run asks for now: looks at the port, tries it, or writes the next board.
void TProductionRunDialog::Advance() {
    // While a board is being written the ticks pass without effect; the run is asked again only
    // after Take has reported that board and cleared writing_.
    if (!run_ || writing_ != 0) {
        return;
    }
    const TRunStep step = run_->Next(SteadyNow(), PortExists(setup_->Connection.Port));
    switch (step.Kind) {
    case TRunStep::TKind::Wait:
    case TRunStep::TKind::AskSignature: // the dialog's runs arm by the port
        break;
    case TRunStep::TKind::Probe:
        // The answer goes back to the run, which may ask for something else at the next tick.
        run_->Probed(PortRefusedForNow(setup_->Connection.Port), SteadyNow());
        break;
    case TRunStep::TKind::Write:
        // Number and image are stored before the write starts, because Take needs them to make up
        // a record when the event brings none.
        writing_ = step.Sequence;
        writingImage_ = step.Image;
        board_.StartRunBoard(handle_, *setup_, step.Sequence, step.Image);
        break;
    case TRunStep::TKind::End:
        KillTimer(handle_, kPortTimer);
        break;
    }
    Draw();
}

void TProductionRunDialog::Take(TBoardEvent& event) {
    if (event.Kind != TBoardEvent::TKind::Done && event.Kind != TBoardEvent::TKind::Failed) {
        return; // the run's view says what goes on; avrdude's messages go to the log's record
    }
    // Done before writing_ returns to zero, since zero lets Advance hand board_ the next board.
    board_.Finish();
    TRunRecord record;
    if (event.Record) {
        record = *event.Record;
    } else {
        // A connection avrdude cannot take after all: the board failed, nothing written.
        record.Sequence = writing_;
        record.Port = setup_->Connection.Port;
        record.Programmer = setup_->Resolved.Programmer.Id;
        record.Part = setup_->Resolved.Part.Id;
        record.Image = writingImage_;
        record.Message = MessageToShow(event.Failure).value_or("the board could not be written");
        record.Time = IsoTimeText(LocalTimeOf(TimeNow()), UtcTimeOf(TimeNow()));
    }
    writing_ = 0;
    // The record goes to the log first, and the result of that goes to the run together with the
    // board.
    run_->BoardEnded(record, AppendRunLog(log_, record));
    Draw(); // the buttons first: a disabled one takes no focus
    if (run_->View().CanAcknowledge || run_->View().CanArm) {
        // Draw shows just one of these two buttons, chosen by the same check box, so the focus
        // goes to the visible one. If the run neither waits for the operator nor has ended, the
        // focus stays and the next tick goes on.
        SetFocus(Item(PortStays() ? kRunArm : kRunGoOn));
    } else if (run_->View().End) {
        KillTimer(handle_, kPortTimer);
        SetFocus(Item(kRunStart));
    }
}

// Waits for the board being written (a write that has begun is let finish and checked) and logs
// it: for a dialog that closes.
void TProductionRunDialog::WaitForTheBoard() {
    if (writing_ == 0) {
        return;
    }
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    board_.Cancel();
    MSG message{};
    // Only the board's events are fetched, so neither a timer tick nor a key or click is handled
    // during the wait. Progress events are dropped by Take, and the loop ends when it clears
    // writing_ at Done or Failed.
    while (writing_ != 0 &&
           GetMessageW(&message, handle_, kBoardEventMessage, kBoardEventMessage) > 0) {
        Take(*TakeBoardEvent(message.lParam));
    }
    SetCursor(previous);
}

void TProductionRunDialog::Stop() {
    if (!run_) {
        return;
    }
    run_->Stop();
    // With a board under way the timer is left running, and Take kills it when the run has ended.
    // Without one no such event will come, so it is killed here.
    if (writing_ != 0) {
        board_.Cancel();
    } else {
        KillTimer(handle_, kPortTimer);
    }
    Draw();
    if (run_->View().End) {
        SetFocus(Item(kRunStart));
    }
}

bool TProductionRunDialog::AskToLeave() {
    if (!run_ || run_->View().End) {
        return true;
    }
    if (!Ask(handle_, {"A production run goes on. Stop it?", "Stop the run", "Go on with it"})) {
        return false;
    }
    // The run is stopped before the wait so that no further board is begun, and the wait lets the
    // current one reach the log before the dialog goes away.
    Stop();
    WaitForTheBoard();
    return true;
}

void TProductionRunDialog::Close() {
    if (AskToLeave()) {
        // Hidden, not destroyed: the settings, the last run and its view are there again at the
        // next Open.
        ShowWindow(handle_, SW_HIDE);
        SetForegroundWindow(owner_);
    }
}

void TProductionRunDialog::Open() {
    // Only a hidden dialog is brought back onto a monitor; one that is open stays where the user
    // put it and just comes to the front.
    if (IsWindowVisible(handle_) == 0) {
        KeepOnMonitor(handle_);
        ShowWindow(handle_, SW_SHOW);
    }
    SetForegroundWindow(handle_);
    SetFocus(lastFocus_ != nullptr ? lastFocus_ : Item(kRunStart));
}

std::optional<TBoardResult> TProductionRunDialog::LastResult() const {
    if (!run_ || run_->View().Recent.empty()) {
        return std::nullopt;
    }
    // The front of Recent is the latest board. A new run starts with a view of its own, so the
    // result of the former run is no longer given.
    return run_->View().Recent.front().Result;
}

// Shows the run's view: its status, the last board in the panel, the counters, the last boards
// and the log; the settings and buttons as the run allows them.
void TProductionRunDialog::Draw() {
    // False both before the first run and after one has ended. In the second case the settings are
    // free again while the view of the ended run stays on show.
    const bool going = run_ && !run_->View().End;
    for (const int id : {kRunProgrammer, kRunPort, kRunPart, kRunBaud, kRunFromForm, kRunFromTable,
                         kRunTable, kRunBrowse, kRunCount, kRunPortStays, kRunStart}) {
        EnableWindow(Item(id), going ? FALSE : TRUE);
    }
    // A port that stays has settled: its boards are written at the operator's word.
    EnableWindow(Item(kRunSettle), going || PortStays() ? FALSE : TRUE);
    ShowWindow(Item(kRunArm), PortStays() ? SW_SHOW : SW_HIDE);
    ShowWindow(Item(kRunGoOn), PortStays() ? SW_HIDE : SW_SHOW);
    // Enabled also when a failed board waits to be acknowledged, since Command acknowledges before
    // it arms.
    EnableWindow(Item(kRunArm),
                 going && (run_->View().CanArm || run_->View().CanAcknowledge) ? TRUE : FALSE);
    // Disabled once a stop has been asked for, although the run may go on until the current write
    // is finished.
    EnableWindow(Item(kRunStop),
                 going && run_->View().CanStop && !run_->StopAsked() ? TRUE : FALSE);
    EnableWindow(Item(kRunGoOn), going && run_->View().CanAcknowledge ? TRUE : FALSE);
    if (!run_) {
        SetText(Item(kRunStatus),
                !avrdude_     ? avrdudeProblem_
                : PortStays() ? "Choose the connection and the boards' settings, then Start; put "
                                "each board on and press Write the next board."
                              : "Choose the connection and the boards' settings, then Start; plug "
                                "in one board after another.");
        SetText(Item(kRunCounters), "Written: 0    Failed: 0");
        return;
    }
    const TProductionView& view = run_->View();
    std::string status = view.Status;
    if (run_->StopAsked() && writing_ != 0) {
        status += " (stopping: a write that has begun is let finish and checked)";
    }
    // The reason of a failed log replaces the whole status, including the note on stopping added
    // above.
    if (view.End == TRunEnd::LogFailed) {
        status = view.EndMessage;
    }
    SetText(Item(kRunStatus), status);
    const std::optional<TBoardResult> last = LastResult();
    std::string word;
    if (last) {
        // Refused and failed boards both read FAILED, and both get the red panel in Dispatch; a
        // stopped one keeps the plain colours.
        word = *last == TBoardResult::Written   ? "WRITTEN"
               : *last == TBoardResult::Stopped ? "STOPPED"
                                                : "FAILED";
        word = "Board " + std::to_string(view.Recent.front().Sequence) + ": " + word;
    }
    SetText(Item(kRunPanel), word);
    // The colour is asked for through WM_CTLCOLORSTATIC when the panel repaints, and SetText does
    // not repaint for an unchanged text, so the repaint is requested here.
    InvalidateRect(Item(kRunPanel), nullptr, TRUE);
    std::string message;
    if (last) {
        const TRunRecord& record = view.Recent.front();
        message = record.Result == TBoardResult::Written ? BoardLine(record) : record.Message;
    }
    std::wstring wide;
    // A multiline entry breaks lines only at a carriage return with a line feed, so "a\nb" is
    // given to it as "a\r\nb".
    for (const wchar_t c : WideFromUtf8(message)) {
        wide += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
    }
    // Compared after the conversion. Setting the same text again at each tick would scroll the
    // entry back to its top and drop the user's selection.
    if (WindowText(Item(kRunMessage)) != wide) {
        SetWindowTextW(Item(kRunMessage), wide.c_str());
    }
    SetText(Item(kRunCounters), "Written: " + std::to_string(view.Written) +
                                    "    Failed: " + std::to_string(view.Failed));
    HWND recent = Item(kRunRecent);
    // Painting is held back while the list is emptied and refilled, which would otherwise flicker;
    // the repaint follows once it is turned on again.
    SendMessageW(recent, WM_SETREDRAW, FALSE, 0);
    SendMessageW(recent, LB_RESETCONTENT, 0, 0);
    int widest = 0;
    for (const TRunRecord& record : view.Recent) {
        const std::wstring line = WideFromUtf8(BoardLine(record));
        SendMessageW(recent, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        widest = std::max<int>(widest, Measured(handle_, fixedFont_, line).cx);
    }
    // A list box does not work out its own scroll width, and without this a long line would be cut
    // off with no scroll bar. Lines are measured in the list's own font; a widest line of 600
    // pixels gives 608 at 96 pixels per inch.
    const int extent = widest + Scaled(8, dpi_);
    SendMessageW(recent, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent), 0);
    SendMessageW(recent, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(recent, nullptr, TRUE);
    SetText(Item(kRunLog), PathText(log_));
}

void TProductionRunDialog::Command(int id, int code) {
    // Entries and combo boxes report their changes with other codes and are left out here. Escape,
    // which IsDialogMessage turns into IDCANCEL, comes with the same code as a click and gets
    // through.
    if (code != BN_CLICKED) {
        return;
    }
    switch (id) {
    case kRunStart:
        Start();
        break;
    case kRunStop:
        Stop();
        break;
    case kRunGoOn:
        if (run_) {
            run_->Acknowledge();
            // Called at once, so that the press takes effect without waiting for the next tick.
            Advance();
            SetFocus(Item(run_->View().CanArm ? kRunArm : kRunStop));
        }
        break;
    case kRunArm:
        if (run_) {
            // After a board that failed, the press goes on with the next board it puts on.
            run_->Acknowledge();
            run_->Arm();
            Advance();
            // The redraw in Advance may have disabled the button just pressed, and a disabled
            // button cannot keep the keyboard focus.
            SetFocus(Item(kRunStop));
        }
        break;
    case kRunPortStays:
        // The check box decides which of the two buttons shows, whether the settle time can be
        // entered and what the first hint says; Draw works all of that out.
        Draw();
        break;
    case kRunBrowse:
        Browse();
        break;
    case kRunClose:
    case IDCANCEL:
        Close();
        break;
    default:
        break;
    }
}

LRESULT CALLBACK TProductionRunDialog::WindowProc(HWND window, UINT message, WPARAM wParam,
                                                  LPARAM lParam) {
    return OwnedWindowMessage(window, message, wParam, lParam, &TProductionRunDialog::handle_,
                              &TProductionRunDialog::Dispatch);
}

// Gets the window's messages from WM_NCCREATE up to, but not including, WM_NCDESTROY. The first
// ones arrive while the constructor is still inside CreateWindowExW, before the controls and fonts
// exist, so a case added here must not count on them.
LRESULT TProductionRunDialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kBoardEventMessage:
        Take(*TakeBoardEvent(lParam));
        return 0;
    case WM_TIMER:
        if (wParam == kPortTimer) {
            Advance();
        }
        return 0;
    case WM_COMMAND:
        Command(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_NEXTDLGCTL:
        MoveFocus(handle_, wParam, lParam);
        return 0;
    case WM_CTLCOLORSTATIC:
        // Labels and read-only entries send this message too, so the panel is picked out by its
        // handle and the others get the default colours.
        if (reinterpret_cast<HWND>(lParam) == Item(kRunPanel)) {
            const std::optional<TBoardResult> last = LastResult();
            // An empty optional equals none of these values, so the panel stays plain until the
            // first board has ended.
            if (last == TBoardResult::Written || last == TBoardResult::Refused ||
                last == TBoardResult::Failed) {
                auto* const dc = reinterpret_cast<HDC>(wParam);
                const bool written = last == TBoardResult::Written;
                SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
                SetBkColor(dc, written ? kWrittenColour : kFailedColour);
                // The brush fills the panel and the background colour lies behind the letters, so
                // the two must match. The brush stays the dialog's own and is deleted in the
                // destructor.
                return reinterpret_cast<LRESULT>(written ? writtenBrush_ : failedBrush_);
            }
        }
        break;
    case WM_CLOSE:
        Close();
        return 0;
    case WM_ACTIVATE:
        KeepFocusAcrossActivation(handle_, wParam, lastFocus_);
        return 0;
    case WM_DPICHANGED:
        // The window rectangle that Windows suggests in `lParam` is not used, because Layout,
        // called by SetFonts, fits the window to its contents at the new density.
        dpi_ = LOWORD(wParam);
        SetFonts();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(handle_, message, wParam, lParam);
}

} // namespace vardel::win32
