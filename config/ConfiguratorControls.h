#pragma once

#include "platform/Color.h"
#include "platform/Strings.h"

#include <cstdint>
#include <string>

namespace vardel {

// What the Generate command needs of a number entry of the window.
class IEntryControl {
public:
    virtual ~IEntryControl() = default;

    [[nodiscard]] virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual void SetColor(TColor color) = 0;
};

// What the Generate command needs of a selection list: the selected index, -1 for none.
class IListControl {
public:
    virtual ~IListControl() = default;

    [[nodiscard]] virtual std::int32_t ItemIndex() const = 0;
};

struct TAxisControls {
    IListControl& FullStep;
    IListControl& StepMode;
    IEntryControl& Revolutions;
    IEntryControl& Angle;
    IEntryControl& Acceleration;
};

// The controls of the window that the Generate command reads and writes.
struct TConfiguratorControls {
    IListControl& Driver;
    IListControl& Homing;
    IListControl& Resolution;
    TAxisControls X;
    TAxisControls Y;
    TStrings& LineBuffer; // the hidden line buffer the file is saved from
};

} // namespace vardel
