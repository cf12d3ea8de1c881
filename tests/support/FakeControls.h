#pragma once

#include "config/ConfiguratorControls.h"

#include <optional>
#include <string>

namespace vardel::test {

// A number entry that remembers its text and the last colour it was given (none until then).
class FakeEntry final : public IEntryControl {
public:
    explicit FakeEntry(std::string initial)
        : text(std::move(initial)) {}
    [[nodiscard]] std::string Text() const override { return text; }
    void SetText(const std::string& newText) override { text = newText; }
    void SetColor(TColor newColor) override { color = newColor; }

    std::string text;
    std::optional<TColor> color;
};

class FakeList final : public IListControl {
public:
    explicit FakeList(std::int32_t initial)
        : index(initial) {}
    [[nodiscard]] std::int32_t ItemIndex() const override { return index; }

    std::int32_t index;
};

// The controls of the window with their initial values.
struct FakeWindow {
    FakeList driver{0};
    FakeList homing{0};
    FakeList resolution{1};
    FakeList xFullStep{2};
    FakeList xStepMode{1};
    FakeEntry xRevolutions{"0"};
    FakeEntry xAngle{"360"};
    FakeEntry xAcceleration{"100"};
    FakeList yFullStep{2};
    FakeList yStepMode{1};
    FakeEntry yRevolutions{"0"};
    FakeEntry yAngle{"360"};
    FakeEntry yAcceleration{"100"};
    TStringList memo;

    FakeWindow() { memo.Add("Memo1"); }

    [[nodiscard]] TConfiguratorControls Controls() {
        return {driver,
                homing,
                resolution,
                {xFullStep, xStepMode, xRevolutions, xAngle, xAcceleration},
                {yFullStep, yStepMode, yRevolutions, yAngle, yAcceleration},
                memo};
    }
};

} // namespace vardel::test
