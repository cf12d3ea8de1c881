#pragma once

#include "config/ConfiguratorControls.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace vardel::win32 {

// A number entry: an ES_NUMBER edit. Its colour is drawn by the window on WM_CTLCOLOREDIT.
class TEdit final : public IEntryControl {
public:
    explicit TEdit(HWND handle)
        : handle_(handle) {}

    [[nodiscard]] std::string Text() const override;
    void SetText(const std::string& text) override;
    void SetColor(TColor color) override;

    [[nodiscard]] HWND Handle() const { return handle_; }
    [[nodiscard]] TColor Color() const { return color_; }

private:
    HWND handle_;
    TColor color_ = TColor::clWindow;
};

// A list: a CBS_DROPDOWN combo box whose edit part completes typed text from the entries. Text
// that matches no entry leaves no entry selected, in the combo box itself.
class TComboBox final : public IListControl {
public:
    explicit TComboBox(HWND handle);

    [[nodiscard]] std::int32_t ItemIndex() const override;
    [[nodiscard]] HWND Handle() const { return handle_; }

private:
    HWND handle_;
};

// The hidden line buffer. Its window, a multi-line edit that is never shown, is made the first
// time the lines are used, by `create`.
class TMemo final : public TStrings {
public:
    TMemo(std::string firstLine, std::function<HWND()> create)
        : lines_{std::move(firstLine)}
        , create_(std::move(create)) {}

    void Clear() override;
    void Add(std::string_view line) override;
    [[nodiscard]] std::vector<std::string> Lines() const override { return lines_; }

private:
    // Puts the lines into the hidden window, which is made the first time.
    void CopyLinesToWindow();

    std::vector<std::string> lines_;
    std::function<HWND()> create_;
    HWND handle_ = nullptr;
};

} // namespace vardel::win32
