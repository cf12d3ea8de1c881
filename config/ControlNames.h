#pragma once

#include "ConfiguratorControls.h"

#include <string_view>

namespace vardel {

// Which control of the window holds which setting, by the control's name in the form. Every
// front-end binds its controls through this one table.
struct TAxisControlNames {
    std::string_view FullStep;
    std::string_view StepMode;
    std::string_view Revolutions;
    std::string_view Angle;
    std::string_view Acceleration;
};

struct TControlNames {
    std::string_view Driver;
    std::string_view Homing;
    std::string_view Resolution;
    TAxisControlNames X;
    TAxisControlNames Y;
};

inline constexpr TControlNames kControlNames{
    .Driver = "ComboBox1",
    .Homing = "ComboBox2",
    .Resolution = "ComboBox3",
    .X = {"ComboBox4", "ComboBox5", "Edit1", "Edit2", "Edit3"},
    .Y = {"ComboBox6", "ComboBox7", "Edit4", "Edit5", "Edit6"},
};

// The controls the Generate command works on, found by their names: `list(name)` gives the
// IListControl& and `entry(name)` the IEntryControl& of that name.
template <typename FindList, typename FindEntry>
TConfiguratorControls BindControls(FindList&& list, FindEntry&& entry, TStrings& lineBuffer) {
    const auto axis = [&](const TAxisControlNames& names) {
        return TAxisControls{list(names.FullStep), list(names.StepMode), entry(names.Revolutions),
                             entry(names.Angle), entry(names.Acceleration)};
    };
    return {list(kControlNames.Driver), list(kControlNames.Homing), list(kControlNames.Resolution),
            axis(kControlNames.X),      axis(kControlNames.Y),      lineBuffer};
}

} // namespace vardel
