#pragma once

#include "BoardRun.h"
#include "ExceptionHandler.h"
#include "MessagesPanel.h"
#include "RestoreDialog.h"
#include "board/AvrdudeListing.h"
#include "board/BoardDialogModel.h"
#include "config/ImagePreview.h"
#include "platform/SerialPorts.h"

#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vardel::win32 {

// The dialog's controls, numbered in their tab order, each label just before what it names.
enum TBoardControl : int {
    kProgrammerLabel = 100,
    kProgrammer,
    kPortLabel,
    kPort,
    kRefresh,
    kNoPortNote,
    kPartLabel,
    kPart,
    kBaudLabel,
    kBaud,
    kPreview,
    kWrite,
    kRead,
    kPutBack,
    kStop,
    kClose,
    kStep,
    kProgress,
    kHeadlineMark,
    kHeadline,
    kChanges,
    kDetails,
    kShowMessages,
    kCopyMessages,
    kSaveMessages,
    kMessages,
};

// The Board dialog of a window, drawing TBoardDialogModel's view: avrdude's programmer, the port,
// the part and the baud rate; what a write will put in as the form changes; Write, Read and the
// put-back of what a write replaced, run off the window's thread, with their named steps; the
// headline, what changed and the details at the end; and avrdude's messages. It passes on the
// user's actions and what the run tells. Modeless, one per window: closing it during a run asks
// whether to stop the run or keep it running out of sight.
class TBoardDialog {
public:
    // What the dialog asks of the form.
    struct TFormSource {
        // The image the form's button would save, touching no control.
        std::function<TImagePreview()> Preview;
        // The same image with the button's clamps and red marks on the form, at a write; none
        // after the form has shown its message.
        std::function<std::optional<TConfigImage>()> Take;
    };

    // Finds avrdude and reads its programmers and parts at once; the choices kept from before are
    // chosen again. `changed` is called whenever the view changes or the dialog is shown or
    // hidden, for the main window. Errors of the dialog's own go to `errors`.
    TBoardDialog(HWND owner, IExceptionHandler& errors, TFormSource form,
                 std::function<void()> changed);
    TBoardDialog(const TBoardDialog&) = delete;
    TBoardDialog& operator=(const TBoardDialog&) = delete;
    TBoardDialog(TBoardDialog&&) = delete;
    TBoardDialog& operator=(TBoardDialog&&) = delete;
    ~TBoardDialog();

    [[nodiscard]] HWND Handle() const { return handle_; }
    [[nodiscard]] const TBoardDialogView& View() const { return model_.View(); }

    // Shows the dialog in front with the ports found now, the focus on the action's button (none
    // is the default: Enter starts nothing).
    void Open(TBoardAction action);

    // The form's settings changed: the preview follows.
    void FormChanged();

    // Board → Restore a backup…: the restore dialog, on the board these choices name.
    void OpenRestore();
    // The restore's status while its run goes on with both dialogs out of sight; else empty.
    [[nodiscard]] std::string RestoreOutOfSight() const;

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
    void ReadAvrdude();
    void ChooseAgain();
    void RefreshPorts();
    [[nodiscard]] std::string PortName() const;
    [[nodiscard]] TBoardConnection Connection() const;
    void UpdateReady();
    // The Board dialog's run, or the restore's, has the board.
    [[nodiscard]] bool BoardBusy() const;
    [[nodiscard]] TRestoreDialog::TChosenBoard ChosenBoard() const;
    void RestoreChanged();
    void Command(int id, int code);
    void Start(TBoardAction action, int button);
    void Run(const TRunRequest& request, const TBoardConnection& connection);
    void Take(TBoardEvent& event);
    void Finished(TBoardEvent& event);
    void AskTheQuestion();
    void Stop();
    void Close();
    void Draw();
    void DrawMark(const DRAWITEMSTRUCT& item) const;

    HWND owner_;
    IExceptionHandler& errors_;
    TFormSource form_;
    std::function<void()> changed_;
    TBoardDialogModel model_{TFrontEnd::Window};
    HWND handle_ = nullptr;
    UINT dpi_ = 96;
    HFONT font_ = nullptr;
    HFONT boldFont_ = nullptr;
    HFONT fixedFont_ = nullptr;
    HWND lastFocus_ = nullptr;
    std::optional<TMessagesPanel> messages_;
    std::optional<std::filesystem::path> avrdude_; // none when it cannot be found or listed
    std::string avrdudeProblem_;
    std::vector<TAvrdudeEntry> programmers_;
    std::vector<TAvrdudeEntry> parts_;
    std::vector<TSerialPort> ports_;
    bool readyPending_ = false; // a check of the choices is posted, once their edits have settled
    TBoardRun run_;
    int startedBy_ = 0;          // the button of the run
    TBoardConnection lastRun_;   // the connection of the run started last, for the vouched one
    TBoardConnection putBackTo_; // the connection of the write that can be put back
    bool writeRun_ = false;
    std::unique_ptr<TRestoreDialog> restore_; // made when first opened
    std::string otherRun_;                    // the restore's status while its run goes on
};

} // namespace vardel::win32
