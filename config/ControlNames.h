#pragma once

#include "ConfiguratorControls.h"

#include <array>
#include <string_view>

namespace vardel {

// One setting of the window: the control that holds it, by its name in the form, and the option
// that gives it on vardel-eep's command line. Every front-end binds its controls through this one
// table, and whatever writes a command line for the settings takes the options from it.
struct TSettingName {
    std::string_view Control;
    std::string_view Option;
};

struct TAxisSettingNames {
    TSettingName FullStep;
    TSettingName StepMode;
    TSettingName Revolutions;
    TSettingName Angle;
    TSettingName Acceleration;
};

struct TSettingNames {
    TSettingName Driver;
    TSettingName Homing;
    TSettingName Resolution;
    TAxisSettingNames X;
    TAxisSettingNames Y;
};

inline constexpr TSettingNames kSettingNames{
    .Driver = {"ComboBox1", "--driver"},
    .Homing = {"ComboBox2", "--homing"},
    .Resolution = {"ComboBox3", "--resolution"},
    .X = {{"ComboBox4", "--x-full-step"},
          {"ComboBox5", "--x-mode"},
          {"Edit1", "--x-revolutions"},
          {"Edit2", "--x-angle"},
          {"Edit3", "--x-acceleration"}},
    .Y = {{"ComboBox6", "--y-full-step"},
          {"ComboBox7", "--y-mode"},
          {"Edit4", "--y-revolutions"},
          {"Edit5", "--y-angle"},
          {"Edit6", "--y-acceleration"}},
};

// Every setting in the window's order (basic settings, then each axis top to bottom).
inline constexpr std::array<TSettingName, 13> kAllSettingNames{
    kSettingNames.Driver,         kSettingNames.Homing,         kSettingNames.Resolution,
    kSettingNames.X.FullStep,     kSettingNames.X.StepMode,     kSettingNames.X.Revolutions,
    kSettingNames.X.Angle,        kSettingNames.X.Acceleration, kSettingNames.Y.FullStep,
    kSettingNames.Y.StepMode,     kSettingNames.Y.Revolutions,  kSettingNames.Y.Angle,
    kSettingNames.Y.Acceleration,
};

// The controls the Generate command works on, found by their names: `list(name)` gives the
// IListControl& and `entry(name)` the IEntryControl& of that name.
template <typename FindList, typename FindEntry>
TConfiguratorControls BindControls(FindList&& list, FindEntry&& entry, TStrings& lineBuffer) {
    const auto axis = [&](const TAxisSettingNames& names) {
        return TAxisControls{list(names.FullStep.Control), list(names.StepMode.Control),
                             entry(names.Revolutions.Control), entry(names.Angle.Control),
                             entry(names.Acceleration.Control)};
    };
    return {list(kSettingNames.Driver.Control),
            list(kSettingNames.Homing.Control),
            list(kSettingNames.Resolution.Control),
            axis(kSettingNames.X),
            axis(kSettingNames.Y),
            lineBuffer};
}

} // namespace vardel
