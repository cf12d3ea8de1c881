#pragma once

#include "BoardRun.h"
#include "ExceptionHandler.h"
#include "board/AvrdudeListing.h"
#include "board/ProductionRun.h"
#include "config/SettingTexts.h"

#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vardel::win32 {

// The dialog's controls, numbered in their tab order, each label just before what it names.
enum TProductionRunControl : int {
    kRunProgrammerLabel = 200,
    kRunProgrammer,
    kRunPortLabel,
    kRunPort,
    kRunPartLabel,
    kRunPart,
    kRunBaudLabel,
    kRunBaud,
    kRunFromForm,
    kRunFromTable,
    kRunTable,
    kRunBrowse,
    kRunSettleLabel,
    kRunSettle,
    kRunCountLabel,
    kRunCount,
    kRunPortStays,
    kRunStart,
    kRunStop,
    kRunGoOn,
    kRunArm,
    kRunClose,
    kRunStatus,
    kRunPanel,
    kRunMessage,
    kRunCounters,
    kRunRecentLabel,
    kRunRecent,
    kRunLogLabel,
    kRunLog,
};

// The Production run dialog of a window, drawing TProductionRun's view: the connection, the
// image of every board (the form's, or one per row of a table of boards), the settle time and
// the count; Start and Stop; a panel saying at a glance whether the last board was written, the
// counters, the last boards and the run's log. The port is looked at by a timer, never opened;
// each board is written off the window's thread. After a board that failed, the next waits for
// Go on. Modeless, one per window; closing it during a run asks.
class TProductionRunDialog {
public:
    // What the dialog asks of the form.
    struct TFormSource {
        // The form's image with the button's clamps and red marks, at Start; none after the form
        // has shown its message.
        std::function<std::optional<TConfigImage>()> Take;
        // The form's settings as typed, which a table's rows change.
        std::function<TSettingTexts()> Settings;
    };

    TProductionRunDialog(HWND owner, IExceptionHandler& errors, TFormSource form);
    TProductionRunDialog(const TProductionRunDialog&) = delete;
    TProductionRunDialog& operator=(const TProductionRunDialog&) = delete;
    TProductionRunDialog(TProductionRunDialog&&) = delete;
    TProductionRunDialog& operator=(TProductionRunDialog&&) = delete;
    ~TProductionRunDialog();

    [[nodiscard]] HWND Handle() const { return handle_; }

    // Shows the dialog in front, the focus on Start.
    void Open();

    // Before the program ends: asks whether to stop a run that goes on; true when the program may
    // end, the run stopped and its board waited for.
    bool AskToLeave();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    HWND Add(int id, const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle = 0);
    [[nodiscard]] HWND Item(int id) const { return GetDlgItem(handle_, id); }
    void SetFonts();
    void Layout();
    void ReadAvrdude();
    [[nodiscard]] TBoardConnection Connection() const;
    [[nodiscard]] std::vector<TBoardRow> Rows(bool& repeat) const;
    [[nodiscard]] bool PortStays() const; // boards armed by the operator
    void Command(int id, int code);
    void Browse();
    void Start();
    void Advance();
    void Take(TBoardEvent& event);
    void WaitForTheBoard();
    void Stop();
    void Close();
    void Draw();
    [[nodiscard]] std::optional<TBoardResult> LastResult() const;

    HWND owner_;
    IExceptionHandler& errors_;
    TFormSource form_;
    HWND handle_ = nullptr;
    UINT dpi_ = 96;
    HFONT font_ = nullptr;
    HFONT panelFont_ = nullptr;
    HFONT fixedFont_ = nullptr;
    HBRUSH writtenBrush_ = nullptr;
    HBRUSH failedBrush_ = nullptr;
    HWND lastFocus_ = nullptr;
    std::optional<std::filesystem::path> avrdude_;
    std::string avrdudeProblem_;
    std::vector<TAvrdudeEntry> programmers_;
    std::vector<TAvrdudeEntry> parts_;
    std::unique_ptr<TProductionRun> run_;
    std::optional<TRunBoardSetup> setup_;
    std::filesystem::path log_;
    TBoardRun board_;
    int writing_ = 0; // the sequence of the board being written; 0 for none
    TConfigImage writingImage_{};
};

} // namespace vardel::win32
