#include "SettingOptions.h"

#include "ListChoice.h"
#include "config/ValueTables.h"

#include <string>

namespace vardel::cli {
namespace {

using TAdded = std::vector<CLI::Option*>;

void AddList(CLI::App& command, TAdded& added, const std::string& name, std::string& value,
             const std::string& what, const TValueTable& table) {
    added.push_back(
        command.add_option(name, value, what + ": " + ListChoices(table, AllEntries(table), "or"))
            ->type_name("TEXT")
            ->default_str(TypedText(value)));
}

void AddNumber(CLI::App& command, TAdded& added, const std::string& name, std::string& value,
               const std::string& what) {
    added.push_back(command.add_option(name, value, what)->type_name("N")->capture_default_str());
}

void AddAxis(CLI::App& command, TAdded& added, char axis, TAxisOptions& options) {
    const std::string prefix = std::string("--") + axis + "-";
    const std::string name = std::string(1, static_cast<char>(axis - 'a' + 'A')) + " axis";
    AddList(command, added, prefix + "full-step", options.FullStep,
            "full-step angle of the " + name, kFullStepTable);
    AddList(command, added, prefix + "mode", options.StepMode, "step mode of the " + name,
            kStepModeTable);
    AddNumber(command, added, prefix + "revolutions", options.Revolutions,
              "full revolutions of travel of the " + name +
                  " (each 360 degrees, before the angle)");
    AddNumber(command, added, prefix + "angle", options.Angle,
              "further travel in degrees of the " + name + " (at most 360)");
    AddNumber(command, added, prefix + "acceleration", options.Acceleration,
              "acceleration of the " + name + " (at most 220)");
}

} // namespace

TAdded AddSettingOptions(CLI::App& command, TMakeOptions& options) {
    TAdded added;
    AddList(command, added, "--driver", options.Driver, "motor driver", kDriverTable);
    AddList(command, added, "--homing", options.Homing, "homing order", kHomingTable);
    AddList(command, added, "--resolution", options.Resolution, "resolution", kResolutionTable);
    AddAxis(command, added, 'x', options.X);
    AddAxis(command, added, 'y', options.Y);
    return added;
}

} // namespace vardel::cli
