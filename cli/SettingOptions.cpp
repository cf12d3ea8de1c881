#include "SettingOptions.h"

#include "ListChoice.h"
#include "config/ControlNames.h"
#include "config/ValueTables.h"

#include <string>

namespace vardel::cli {
namespace {

using TAdded = std::vector<CLI::Option*>;

void AddList(CLI::App& command, TAdded& added, const TSettingName& setting, std::string& value,
             const std::string& what, const TValueTable& table) {
    added.push_back(command
                        .add_option(std::string(setting.Option), value,
                                    what + ": " + ListChoices(table, AllEntries(table), "or"))
                        ->type_name("TEXT")
                        ->default_str(TypedText(value)));
}

void AddNumber(CLI::App& command, TAdded& added, const TSettingName& setting, std::string& value,
               const std::string& what) {
    added.push_back(command.add_option(std::string(setting.Option), value, what)
                        ->type_name("N")
                        ->capture_default_str());
}

void AddAxis(CLI::App& command, TAdded& added, const TAxisSettingNames& names, const char* name,
             TAxisOptions& options) {
    AddList(command, added, names.FullStep, options.FullStep,
            std::string("full-step angle of the ") + name, kFullStepTable);
    AddList(command, added, names.StepMode, options.StepMode,
            std::string("step mode of the ") + name, kStepModeTable);
    AddNumber(command, added, names.Revolutions, options.Revolutions,
              std::string("full revolutions of travel of the ") + name +
                  " (each 360 degrees, before the angle)");
    AddNumber(command, added, names.Angle, options.Angle,
              std::string("further travel in degrees of the ") + name + " (at most 360)");
    AddNumber(command, added, names.Acceleration, options.Acceleration,
              std::string("acceleration of the ") + name + " (at most 220)");
}

} // namespace

TAdded AddSettingOptions(CLI::App& command, TMakeOptions& options) {
    TAdded added;
    AddList(command, added, kSettingNames.Driver, options.Driver, "motor driver", kDriverTable);
    AddList(command, added, kSettingNames.Homing, options.Homing, "homing order", kHomingTable);
    AddList(command, added, kSettingNames.Resolution, options.Resolution, "resolution",
            kResolutionTable);
    AddAxis(command, added, kSettingNames.X, "X axis", options.X);
    AddAxis(command, added, kSettingNames.Y, "Y axis", options.Y);
    return added;
}

} // namespace vardel::cli
