#pragma once

#include "BoardDialog.h"
#include "Controls.h"
#include "ExceptionHandler.h"
#include "FormDesign.h"
#include "ProductionRunDialog.h"
#include "config/ImagePreview.h"

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vardel::win32 {

// The configurator window, made from the form description: the class lays out and wires the
// controls, runs the Generate command on a click of Button1 and hands its errors to the
// application. It tells the Board dialog when the form's settings change, and shows below the
// form a board run that goes on with the dialog closed.
class TForm1 {
public:
    TForm1(const TFormDesign& design, IExceptionHandler& exceptionHandler);
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;
    TForm1(TForm1&&) = delete;
    TForm1& operator=(TForm1&&) = delete;
    ~TForm1();

    [[nodiscard]] HWND Handle() const { return handle_; }

    // The Generate command, run by a click of Button1.
    void Button1Click();

    // Opens the Board dialog, ready for the action.
    void OpenBoardDialog(TBoardAction action);
    // Opens the Production run dialog.
    void OpenProductionRun();

private:
    struct TChild {
        const TControlDesign* Design;
        HWND Handle;
    };

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    HWND CreateChild(const TControlDesign& design, int id);
    void Layout(UINT dpi);
    void Place(const TChild& child) const;
    [[nodiscard]] SIZE ClientSize(UINT dpi) const;
    HBRUSH EntryBrush(HDC dc, HWND entry);
    [[nodiscard]] TConfiguratorControls Controls();
    // The image the Generate command makes of the form, without saving it; none after its error
    // was shown.
    std::optional<TConfigImage> BoardImage();
    // The settings as typed, under their options, for a table of boards' rows.
    [[nodiscard]] TSettingTexts SettingTexts() const;
    // The same image, or the command's refusal, touching no control.
    [[nodiscard]] TImagePreview PreviewImage();
    // A list or an entry changed: the Board dialog hears of it once the change has settled.
    void SettingsChanged(int code);
    // The board run below the form while the dialog is closed: its step while it goes on, then
    // its headline until the dialog is opened again; the restore's step while its run goes on
    // with both dialogs closed; nothing otherwise.
    void ShowBoardRun();
    [[nodiscard]] int BoardStatusHeight() const;
    // Closes the window; during a board run, once the user agrees and avrdude has ended.
    void Close();

    const TFormDesign& design_;
    IExceptionHandler& exceptionHandler_;
    HWND handle_ = nullptr;
    UINT dpi_ = 96;
    HFONT font_ = nullptr;
    HBRUSH red_ = nullptr;
    HWND lastFocus_ = nullptr;
    std::vector<TChild> children_;
    std::map<std::wstring, std::unique_ptr<TComboBox>, std::less<>> lists_;
    std::map<std::wstring, std::unique_ptr<TEdit>, std::less<>> entries_;
    std::unique_ptr<TMemo> Memo1;
    HWND Button1 = nullptr;
    std::unique_ptr<TBoardDialog> board_;
    std::unique_ptr<TProductionRunDialog> productionRun_;
    HWND boardStatus_ = nullptr;
    bool runOutOfSight_ = false;    // the Board dialog's run, or its end, with the dialog closed
    bool boardStatusShown_ = false; // that, or the restore's run with both dialogs closed
    bool settingsChangePending_ = false;
};

} // namespace vardel::win32
