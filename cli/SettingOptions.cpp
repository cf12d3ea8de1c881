#include "SettingOptions.h"

#include "ListChoice.h"
#include "config/ValueTables.h"

#include <string>

namespace vardel::cli {
namespace {

void AddList(CLI::App& command, const std::string& name, std::string& value,
             const std::string& what, const TValueTable& table) {
    command.add_option(name, value, what + ": " + ListChoices(table, AllEntries(table), "or"))
        ->type_name("TEXT")
        ->default_str(TypedText(value));
}

void AddNumber(CLI::App& command, const std::string& name, std::string& value,
               const std::string& what) {
    command.add_option(name, value, what)->type_name("N")->capture_default_str();
}

void AddAxis(CLI::App& command, char axis, TAxisOptions& options) {
    const std::string prefix = std::string("--") + axis + "-";
    const std::string name = std::string(1, static_cast<char>(axis - 'a' + 'A')) + " axis";
    AddList(command, prefix + "full-step", options.FullStep, "full-step angle of the " + name,
            kFullStepTable);
    AddList(command, prefix + "mode", options.StepMode, "step mode of the " + name, kStepModeTable);
    AddNumber(command, prefix + "revolutions", options.Revolutions,
              "full revolutions of travel of the " + name +
                  " (each 360 degrees, before the angle)");
    AddNumber(command, prefix + "angle", options.Angle,
              "further travel in degrees of the " + name + " (at most 360)");
    AddNumber(command, prefix + "acceleration", options.Acceleration,
              "acceleration of the " + name + " (at most 220)");
}

} // namespace

void AddSettingOptions(CLI::App& command, TMakeOptions& options) {
    AddList(command, "--driver", options.Driver, "motor driver", kDriverTable);
    AddList(command, "--homing", options.Homing, "homing order", kHomingTable);
    AddList(command, "--resolution", options.Resolution, "resolution", kResolutionTable);
    AddAxis(command, 'x', options.X);
    AddAxis(command, 'y', options.Y);
}

} // namespace vardel::cli
