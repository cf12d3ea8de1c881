#include "VardelEep.h"

#include "Errors.h"
#include "InputFile.h"
#include "MakeCommand.h"
#include "SettingOptions.h"
#include "ShowCommand.h"
#include "Usage.h"
#include "Version.h"
#include "config/HexReader.h"
#include "platform/ApplicationText.h"
#include "platform/Exceptions.h"

#include <CLI/CLI.hpp>

namespace vardel::cli {
namespace {

constexpr int kRefused = 1;
constexpr int kUsage = 2;

// Standard output that cannot take what was written (a full disk, a closed pipe) is a failure,
// not a success.
void CheckWritten(std::ostream& out) {
    out.flush();
    if (!out) {
        throw EWriteError();
    }
}

} // namespace

int RunVardelEep(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                 std::ostream& err) {
    CLI::App app("Makes and reads the EEPROM configuration files of the two-axis stepping-motor "
                 "controller.",
                 "vardel-eep");
    // Options look the same on every system: "/x" is a file name, not an option.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", std::string("vardel-eep ") + kVersion);
    app.require_subcommand(1);

    TMakeOptions makeOptions;
    CLI::App* make = app.add_subcommand(
        "make", "Make a configuration file, as the window's \"create EE config file\" does.");
    AddSettingOptions(*make, makeOptions);
    make->add_option("-o,--output", makeOptions.Output,
                     "the file to write; \"-\" writes to standard output")
        ->type_name("FILE")
        ->capture_default_str()
        ->check([](const std::string& name) { return name.empty() ? "no file name" : ""; });

    bool json = false;
    std::string showFile;
    CLI::App* show = app.add_subcommand("show", "Show the settings a configuration file holds.");
    show->add_flag("--json", json, "print one JSON object");
    show->add_option("FILE", showFile, "Intel HEX file; \"-\" reads standard input")->required();

    CLI::App* command = nullptr;
    try {
        CheckCommandWord(arguments, app);
        command = arguments.front().starts_with("-") ? &app : app.get_subcommand(arguments.front());
        CheckRepeatedOptions(arguments, *command);
        const std::vector<std::string> kept = WithEmptyValuesKept(arguments, *command);
        // The parser takes the arguments last first.
        std::vector<std::string> reversed(kept.rbegin(), kept.rend());
        app.parse(reversed);
        if (make->parsed()) {
            RunMakeCommand(makeOptions, out, err);
        } else {
            const std::string shownName = showFile == "-" ? "<stdin>" : showFile;
            try {
                ShowConfigImage(ReadConfigImage(ReadInput(showFile, in)),
                                json ? TShowFormat::Json : TShowFormat::Text, out, err);
            } catch (const EHexFormatError& error) {
                err << "vardel-eep: " << error.Describe(shownName) << '\n';
                return kRefused;
            }
            CheckWritten(out);
        }
        return 0;
    } catch (const CLI::Success& done) {
        return app.exit(done, out, err);
    } catch (const CLI::ParseError& error) {
        const CLI::App& failed = command != nullptr ? *command : app;
        const std::string message = dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr
                                        ? UnexpectedArgumentMessage(app, failed)
                                        : error.what();
        const std::string help = &failed == &app ? "vardel-eep" : "vardel-eep " + failed.get_name();
        err << "vardel-eep: " << message << " (see '" << help << " --help')\n";
        return kUsage;
    } catch (const EUsageError& error) {
        const std::string help = command == nullptr || command == &app
                                     ? "vardel-eep"
                                     : "vardel-eep " + command->get_name();
        err << "vardel-eep: " << error.what() << " (see '" << help << " --help')\n";
        return kUsage;
    } catch (const EInputError& error) {
        err << "vardel-eep: " << error.what() << '\n';
        return kRefused;
    } catch (const Exception& error) {
        err << "vardel-eep: " << ShownErrorText(error.Message()) << '\n';
        return kRefused;
    } catch (const std::exception& error) {
        err << "vardel-eep: " << error.what() << '\n';
        return kRefused;
    }
}

} // namespace vardel::cli
