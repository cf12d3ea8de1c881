#include "MakeCommand.h"

#include "Errors.h"
#include "platform/Exceptions.h"
#include "platform/PathText.h"

namespace vardel::cli {
namespace {

TClampNotice WarnOn(std::ostream& warnings) {
    return [&warnings](const TClampedEntry& clamped) {
        warnings << ClampWarning(clamped);
    };
}

// The command with a list text that means no entry or several as a usage error.
template <typename Command> auto WithListTextsAsUsage(Command&& command) {
    try {
        return command();
    } catch (const ESettingTextError& error) {
        throw EUsageError(error.Message());
    }
}

} // namespace

std::string ClampWarning(const TClampedEntry& clamped) {
    return "vardel-eep: warning: " + clamped.Axis + ": the " + clamped.Quantity + " " +
           clamped.Entered + " is above its limit " + clamped.Used + "; " + clamped.Used +
           " is used\n";
}

std::string MakeConfigFile(const TSettingTexts& settings, std::ostream& warnings) {
    return WithListTextsAsUsage([&] { return MakeConfigText(settings, WarnOn(warnings)); });
}

void RunMakeCommand(const TMakeOptions& options, std::ostream& out, std::ostream& warnings) {
    if (options.Output == "-") {
        out << MakeConfigFile(options.Settings, warnings) << std::flush;
        if (!out) {
            throw EWriteError();
        }
        return;
    }
    WithListTextsAsUsage(
        [&] { SaveConfigFile(options.Settings, PathFromUtf8(options.Output), WarnOn(warnings)); });
}

} // namespace vardel::cli
