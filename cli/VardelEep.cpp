#include "VardelEep.h"

#include "Errors.h"
#include "MakeCommand.h"
#include "ShowCommand.h"
#include "config/HexReader.h"
#include "platform/ApplicationText.h"
#include "platform/Exceptions.h"
#include "platform/PathText.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

namespace vardel::cli {
namespace {

constexpr int kRefused = 1;
constexpr int kUsage = 2;

// The file's bytes, or a refusal with the system's reason.
std::string ReadInput(const std::string& file, std::istream& in) {
    if (file == "-") {
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    const std::filesystem::path path = PathFromUtf8(file);
    const auto fail = [&file](int error) {
        throw EInputError("cannot read " + file + ": " + std::generic_category().message(error));
    };
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        fail(EISDIR);
    }
    errno = 0;
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        fail(errno != 0 ? errno : ENOENT);
    }
    std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (stream.bad()) {
        fail(EIO);
    }
    return bytes;
}

// CLI11 reads "--name=" with nothing after it as "--name" and then takes the next argument as its
// value. An option given so gets the empty text instead, wherever it stands.
std::vector<std::string> WithEmptyValuesKept(const std::vector<std::string>& arguments,
                                             const CLI::App& command) {
    std::vector<std::string> kept;
    for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
        if (*argument == "--") {
            kept.insert(kept.end(), argument, arguments.end());
            break;
        }
        const std::string_view name = std::string_view(*argument).substr(0, argument->size() - 1);
        const CLI::Option* option = nullptr;
        if (name.starts_with("--") && argument->ends_with('=') &&
            name.find('=') == std::string_view::npos) {
            option = command.get_option_no_throw(std::string(name));
        }
        if (option != nullptr && option->get_items_expected_min() > 0) {
            kept.emplace_back(name);
            kept.emplace_back();
        } else {
            kept.push_back(*argument);
        }
    }
    return kept;
}

void AddAxisOptions(CLI::App& make, const char* axis, TAxisOptions& options) {
    const std::string prefix = std::string("--") + axis + "-";
    const std::string name = std::string(1, static_cast<char>(axis[0] - 'a' + 'A')) + " axis";
    make.add_option(prefix + "full-step", options.FullStep, "full-step angle of the " + name)
        ->type_name("TEXT")
        ->capture_default_str();
    make.add_option(prefix + "mode", options.StepMode, "step mode of the " + name)
        ->type_name("TEXT")
        ->capture_default_str();
    make.add_option(prefix + "revolutions", options.Revolutions,
                    "full revolutions of travel of the " + name)
        ->type_name("N")
        ->capture_default_str();
    make.add_option(prefix + "angle", options.Angle,
                    "further travel in degrees of the " + name + " (at most 360)")
        ->type_name("N")
        ->capture_default_str();
    make.add_option(prefix + "acceleration", options.Acceleration,
                    "acceleration of the " + name + " (at most 220)")
        ->type_name("N")
        ->capture_default_str();
}

} // namespace

int RunVardelEep(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                 std::ostream& err) {
    CLI::App app("Makes and reads the EEPROM configuration files of the two-axis stepping-motor "
                 "controller.",
                 "vardel-eep");
    // Options look the same on every system: "/x" is a file name, not an option.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", "vardel-eep 1.0.0.0");
    app.require_subcommand(1);

    TMakeOptions makeOptions;
    CLI::App* make = app.add_subcommand(
        "make", "Make a configuration file, as the window's \"create EE config file\" does.");
    make->add_option("--driver", makeOptions.Driver, "motor driver")
        ->type_name("TEXT")
        ->capture_default_str();
    make->add_option("--homing", makeOptions.Homing, "homing order")
        ->type_name("TEXT")
        ->capture_default_str();
    make->add_option("--resolution", makeOptions.Resolution, "resolution")
        ->type_name("TEXT")
        ->capture_default_str();
    AddAxisOptions(*make, "x", makeOptions.X);
    AddAxisOptions(*make, "y", makeOptions.Y);
    make->add_option("-o,--output", makeOptions.Output,
                     "the file to write; \"-\" writes to standard output")
        ->type_name("FILE")
        ->capture_default_str()
        ->check(
            [](const std::string& name) { return name.empty() ? "no file name" : std::string(); },
            "FILE");

    bool json = false;
    std::string showFile;
    CLI::App* show = app.add_subcommand("show", "Show the settings a configuration file holds.");
    show->add_flag("--json", json, "print one JSON object");
    show->add_option("FILE", showFile, "Intel HEX file; \"-\" reads standard input")->required();

    try {
        const std::vector<std::string> kept = WithEmptyValuesKept(arguments, *make);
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
        }
        return 0;
    } catch (const CLI::Success& done) {
        return app.exit(done, out, err);
    } catch (const CLI::ParseError& error) {
        const std::string command = make->parsed()   ? "vardel-eep make"
                                    : show->parsed() ? "vardel-eep show"
                                                     : "vardel-eep";
        err << "vardel-eep: " << error.what() << " (see '" << command << " --help')\n";
        return kUsage;
    } catch (const EUsageError& error) {
        err << "vardel-eep: " << error.what() << " (see 'vardel-eep make --help')\n";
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
