#pragma once

#include "BoardRun.h"
#include "ExceptionHandler.h"
#include "board/AvrdudeListing.h"
#include "config/ConfigImage.h"
#include "platform/SerialPorts.h"

#include <windows.h>

#include <filesystem>
#include <functional>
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
    kBootLoaderWritesEeprom,
    kWrite,
    kRead,
    kCancel,
    kClose,
    kProgress,
    kResult,
    kShowMessages,
    kMessages,
};

enum class TBoardAction { Write, Read };

// The Board dialog of a window: avrdude's programmer, the port, the part and the baud rate, and a
// write of the form's configuration into the board or a read of what the board holds, run off the
// window's thread. One per window, modeless: closing it hides it, and a run goes on meanwhile.
class TBoardDialog {
public:
    // `formImage` runs the form's own checks and gives the image it makes, or none after showing
    // why it makes none. Errors of the dialog's own go to `errors`.
    TBoardDialog(HWND owner, IExceptionHandler& errors,
                 std::function<std::optional<TConfigImage>()> formImage);
    TBoardDialog(const TBoardDialog&) = delete;
    TBoardDialog& operator=(const TBoardDialog&) = delete;
    TBoardDialog(TBoardDialog&&) = delete;
    TBoardDialog& operator=(TBoardDialog&&) = delete;
    ~TBoardDialog();

    [[nodiscard]] HWND Handle() const { return handle_; }

    // Shows the dialog in front, its default button the action's, with the ports found now.
    void Open(TBoardAction action);

    [[nodiscard]] bool Running() const { return run_.Running(); }
    // Ends the run that goes on (avrdude with it) and waits for its end.
    void StopRun() { run_.Stop(); }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    HWND Add(int id, const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle = 0);
    [[nodiscard]] HWND Item(int id) const { return GetDlgItem(handle_, id); }
    void Layout();
    void ReadAvrdude();
    void RefreshPorts();
    void ApplyChoices();
    void UpdateButtons();
    void Command(int id, int code);
    void StartRun(TBoardAction action);
    void Take(const TBoardEvent& event);
    void ShowResult(const std::string& text);
    void AppendMessages(std::string_view piece);
    [[nodiscard]] std::string PortName() const;

    HWND owner_;
    IExceptionHandler& errors_;
    std::function<std::optional<TConfigImage>()> formImage_;
    HWND handle_ = nullptr;
    UINT dpi_ = 96;
    HFONT font_ = nullptr;
    HFONT fixedFont_ = nullptr;
    HWND lastFocus_ = nullptr;
    TBoardAction action_ = TBoardAction::Write;
    std::filesystem::path avrdude_;
    std::optional<TAvrdudeLists> lists_;
    std::vector<TSerialPort> ports_;
    TBoardRun run_;
    bool runWrites_ = false;
    std::string runPort_;
    std::string runningText_;
    bool waiting_ = false;
    std::string backupLine_;
};

} // namespace vardel::win32
