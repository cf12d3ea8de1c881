#pragma once

#include "BoardRun.h"
#include "ExceptionHandler.h"
#include "MessagesPanel.h"
#include "board/BoardConnection.h"
#include "board/RestoreModel.h"

#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vardel::win32 {

// The restore window's controls, numbered in their tab order, the list's label just before it.
enum TRestoreControl : int {
    kRestoreBoardNote = 100,
    kRestoreBackupsLabel,
    kRestoreBackups,
    kRestoreFolder,
    kRestoreRead,
    kRestoreRestore,
    kRestoreWhole,
    kRestoreStop,
    kRestoreClose,
    kRestorePreview,
    kRestoreStep,
    kRestoreProgress,
    kRestoreHeadline,
    kRestoreDetails,
    kRestoreShowMessages,
    kRestoreCopyMessages,
    kRestoreSaveMessages,
    kRestoreMessages,
};

// Board → Restore a backup…, drawing TRestoreModel's view: the backups, newest first, a button
// that opens their folder, Read (a session that changes nothing), what the restore will change,
// Restore and Restore every address (asked first), the headline and details at the end, and
// avrdude's messages. The
// board is the one the Board dialog's choices name. Modeless: closing it during a run asks
// whether to stop the run or keep it running out of sight.
class TRestoreDialog {
public:
    // The Board dialog's choices as they are now: the connection, or why no run can start.
    struct TChosenBoard {
        std::optional<TBoardConnection> Connection;
        std::string Why;
    };
    using TBoardSource = std::function<TChosenBoard()>;

    // `avrdude` none when it cannot be found; `boardBusy` tells whether the Board dialog runs;
    // `changed` is called whenever the view changes, for the Board dialog, which starts nothing
    // while a run here goes on. Errors of the dialog's own go to `errors`.
    TRestoreDialog(HWND owner, IExceptionHandler& errors, TBoardSource board,
                   std::optional<std::filesystem::path> avrdude, std::function<bool()> boardBusy,
                   std::function<void()> changed);
    TRestoreDialog(const TRestoreDialog&) = delete;
    TRestoreDialog& operator=(const TRestoreDialog&) = delete;
    TRestoreDialog(TRestoreDialog&&) = delete;
    TRestoreDialog& operator=(TRestoreDialog&&) = delete;
    ~TRestoreDialog();

    [[nodiscard]] HWND Handle() const { return handle_; }
    [[nodiscard]] const TRestoreView& View() const { return model_.View(); }
    [[nodiscard]] bool Running() const { return run_.Running(); }

    // Shows the dialog in front with the backups found now, the focus in their list.
    void OpenWithBackupsNow();
    // The Board dialog's choices changed.
    void BoardChanged();

    // Before the program ends: asks whether to stop a run that goes on; true when the program may
    // end, the run stopped and waited for.
    bool AskToLeave();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    HWND Add(int id, const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle = 0);
    [[nodiscard]] HWND Item(int id) const { return GetDlgItem(handle_, id); }
    void SetFonts();
    void Layout();
    void ListBackupsNow();
    void OpenFolder();
    void Command(int id, int code);
    void Run(const std::optional<TRunRequest>& request);
    void Take(TBoardEvent& event);
    void Stop();
    void Close();
    void Draw();

    HWND owner_;
    IExceptionHandler& errors_;
    TBoardSource board_;
    std::optional<std::filesystem::path> avrdude_;
    std::function<bool()> boardBusy_;
    std::function<void()> changed_;
    TRestoreModel model_;
    std::optional<TBoardConnection> connection_; // the board runs go to, while one can start
    HWND handle_ = nullptr;
    UINT dpi_ = 96;
    HFONT font_ = nullptr;
    HFONT boldFont_ = nullptr;
    HFONT fixedFont_ = nullptr;
    HWND lastFocus_ = nullptr;
    std::optional<TMessagesPanel> messages_;
    TBoardRun run_;
};

} // namespace vardel::win32
