#include "SettingOptions.h"

#include "config/ControlNames.h"
#include "config/ListChoice.h"
#include "config/ValueTables.h"

#include <string>

namespace vardel::cli {
namespace {

using TAdded = std::vector<CLI::Option*>;

void AddList(CLI::App& command, TAdded& added, const TSettingName& setting, TSettingTexts& settings,
             const std::string& what, const TValueTable& table) {
    std::string& value = settings[setting.Option];
    added.push_back(command
                        .add_option(std::string(setting.Option), value,
                                    what + ": " + ListChoices(table, AllEntries(table), "or"))
                        ->type_name("TEXT")
                        ->default_str(TypedText(value)));
}

void AddNumber(CLI::App& command, TAdded& added, const TSettingName& setting,
               TSettingTexts& settings, const std::string& what) {
    added.push_back(command.add_option(std::string(setting.Option), settings[setting.Option], what)
                        ->type_name("N")
                        ->capture_default_str());
}

void AddAxis(CLI::App& command, TAdded& added, const TAxisSettingNames& names, const char* name,
             TSettingTexts& settings) {
    AddList(command, added, names.FullStep, settings, std::string("full-step angle of the ") + name,
            kFullStepTable);
    AddList(command, added, names.StepMode, settings, std::string("step mode of the ") + name,
            kStepModeTable);
    AddNumber(command, added, names.Revolutions, settings,
              std::string("full revolutions of travel of the ") + name +
                  " (each 360 degrees, before the angle)");
    AddNumber(command, added, names.Angle, settings,
              std::string("further travel in degrees of the ") + name + " (at most 360)");
    AddNumber(command, added, names.Acceleration, settings,
              std::string("acceleration of the ") + name + " (at most 220)");
}

} // namespace

TAdded AddSettingOptions(CLI::App& command, TSettingTexts& settings) {
    TAdded added;
    AddList(command, added, kSettingNames.Driver, settings, "motor driver", kDriverTable);
    AddList(command, added, kSettingNames.Homing, settings, "homing order", kHomingTable);
    AddList(command, added, kSettingNames.Resolution, settings, "resolution", kResolutionTable);
    AddAxis(command, added, kSettingNames.X, "X axis", settings);
    AddAxis(command, added, kSettingNames.Y, "Y axis", settings);
    return added;
}

} // namespace vardel::cli
