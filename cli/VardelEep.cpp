#include "VardelEep.h"

#include "BatchCommand.h"
#include "BoardCommands.h"
#include "Errors.h"
#include "InputFile.h"
#include "MakeCommand.h"
#include "PortsCommand.h"
#include "SettingOptions.h"
#include "ShowCommand.h"
#include "Usage.h"
#include "Version.h"
#include "board/BoardError.h"
#include "config/HexReader.h"
#include "platform/ApplicationText.h"
#include "platform/Exceptions.h"

#include <CLI/CLI.hpp>
#include <algorithm>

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

// A file read as strictly as `show` reads it; "-" is standard input. A fault in it is named with
// the file and line.
TConfigImage ReadImageFile(const std::string& file, std::istream& in) {
    try {
        return ReadConfigImage(ReadInput(file, in));
    } catch (const EHexFormatError& error) {
        throw EInputError(error.Describe(file == "-" ? "<stdin>" : file));
    }
}

void AddBoardOptions(CLI::App& command, TBoardOptions& options) {
    TBoardConnection& connection = options.Connection;
    command
        .add_option("--programmer", connection.Programmer,
                    "avrdude's programmer, as avrdude takes it (any case, an alias of your "
                    "~/.avrduderc): arduino, stk500v1, stk500v2, avrisp, usbasp, ...")
        ->type_name("ID")
        ->required();
    command
        .add_option(
            "--port", connection.Port,
            "the port avrdude's -P takes: /dev/ttyUSB0, COM5, usb, ... (vardel-eep ports lists the "
            "serial ports there are)")
        ->type_name("PORT")
        ->required();
    command
        .add_option("--part", connection.Part,
                    "the controller's chip as avrdude names it: m328p, ...")
        ->type_name("PART")
        ->required();
    command.add_option("--baud", connection.Baud, "the serial line's baud rate (avrdude's -b)")
        ->type_name("N");
    command
        .add_option("--avrdude", options.Avrdude,
                    "the avrdude to run (also VARDEL_AVRDUDE); else the one beside vardel-eep, "
                    "else the one on PATH")
        ->type_name("PATH");
    command.add_flag("-q,--quiet", options.Quiet, "show none of avrdude's progress");
    command.add_flag("--boot-loader-writes-eeprom", options.BootLoaderWritesEeprom,
                     "the board's boot loader is known to you to read and write EEPROM: it is "
                     "used although this tool does not know it (Optiboot 4 and the Arduino "
                     "Mega's boot loader are refused always)");
}

} // namespace

int RunVardelEep(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                 std::ostream& err, bool errIsTerminal, bool inIsTerminal) {
    CLI::App app("Makes and reads the EEPROM configuration files of the two-axis stepping-motor "
                 "controller, and writes them into the board and reads them back with avrdude.",
                 "vardel-eep");
    // Options look the same on every system: "/x" is a file name, not an option.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", std::string("vardel-eep ") + kVersion);
    app.require_subcommand(1);

    TMakeOptions makeOptions;
    CLI::App* make = app.add_subcommand(
        "make", "Make a configuration file, as the window's \"create EE config file\" does.");
    AddSettingOptions(*make, makeOptions.Settings);
    make->add_option("-o,--output", makeOptions.Output,
                     "the file to write; \"-\" writes to standard output")
        ->type_name("FILE")
        ->capture_default_str()
        ->check([](const std::string& name) { return name.empty() ? "no file name" : ""; });

    bool json = false;
    std::string file;
    CLI::App* show = app.add_subcommand("show", "Show the settings a configuration file holds.");
    show->add_flag("--json", json, "print one JSON object");
    show->add_option("FILE", file, "Intel HEX file; \"-\" reads standard input")->required();

    TMakeOptions writeSettings;
    TBoardOptions board;
    CLI::App* write = app.add_subcommand(
        "write", "Write a configuration into the board's EEPROM (addresses 0 to 7, nothing else), "
                 "from a file or from settings, verify it and show what the board now holds.");
    write->add_option("FILE", file, "Intel HEX file to write; \"-\" reads standard input");
    const std::vector<CLI::Option*> settings = AddSettingOptions(*write, writeSettings.Settings);
    AddBoardOptions(*write, board);
    write
        ->add_option("--backup", board.Backup,
                     "the new file to keep the board's EEPROM in as it was before the write; else "
                     "a new file in the user's backup folder")
        ->type_name("FILE");

    TMakeOptions batchSettings;
    TBatchOptions batchOptions;
    CLI::App* batch = app.add_subcommand(
        "batch", "Write many boards in a row, one per arming: each board that comes on the port "
                 "(or, see --arm, that Enter or its chip's signature says is on) is written (boot "
                 "loader asked, backup, write, whole-EEPROM check) and logged, and the next is "
                 "awaited once it is gone. Stops at a board that fails.");
    batch->add_option("FILE", file, "Intel HEX file to write into every board");
    const std::vector<CLI::Option*> batchSettingOptions =
        AddSettingOptions(*batch, batchSettings.Settings);
    AddBoardOptions(*batch, board);
    batch
        ->add_option("--boards", batchOptions.Boards,
                     "a table of boards (CSV): a header of make's option names without \"--\" "
                     "(x-revolutions,y-acceleration), then one row per board in order; the other "
                     "settings from the command line. Every row is checked before the first board")
        ->type_name("CSV");
    batch->add_option("--count", batchOptions.Count, "end after N boards written")->type_name("N");
    batch
        ->add_option("--log", batchOptions.Log,
                     "the run's log, one JSON line per board, appended; else a new file in the "
                     "user's folder of run logs")
        ->type_name("FILE");
    batch
        ->add_option("--settle", batchOptions.SettleMs,
                     "how long a board that has come on the port is left before it is written, in "
                     "milliseconds (a port refused for now is tried again as long once more)")
        ->type_name("MS")
        ->capture_default_str();
    batch
        ->add_option("--arm", batchOptions.Arm,
                     "how the run knows that the next board is on: port (the port comes with each "
                     "board and goes with it; the default for a device's port), enter (Enter on "
                     "the terminal; the default for a port that is always there, such as usb) or "
                     "signature (an ISP programmer's chip answers with the part's signature, "
                     "asked read-only every 2 s, after no chip had)")
        ->type_name("HOW")
        ->check(CLI::IsMember({"port", "enter", "signature"}));

    CLI::App* read = app.add_subcommand(
        "read", "Show the configuration the board's EEPROM holds at addresses 0 to 7.");
    AddBoardOptions(*read, board);
    read->add_flag("--json", json, "print one JSON object");

    bool whole = false;
    CLI::App* restore = app.add_subcommand(
        "restore", "Put back what a backup holds: EEPROM addresses 0 to 7 exactly as they were "
                   "(or with --whole every address), with a write's backup and checks.");
    restore->add_option("BACKUP", file, "a backup file, as a write keeps it")->required();
    AddBoardOptions(*restore, board);
    restore->add_flag("--whole", whole,
                      "put back every address of the EEPROM, also those the firmware has "
                      "written since the backup");
    restore
        ->add_option("--backup", board.Backup,
                     "the new file to keep the board's EEPROM in as it is before the restore; "
                     "else a new file in the user's backup folder")
        ->type_name("FILE");

    CLI::App* backups = app.add_subcommand(
        "backups", "List the backups in the user's backup folder, oldest first: when, the part, "
                   "the port and what addresses 0 to 7 hold.");
    backups->add_flag("--json", json, "print one JSON array");

    CLI::App* ports = app.add_subcommand(
        "ports", "List the serial ports the system has now, for --port: one a line, the name and, "
                 "where the system names the device, a tab and what it is.");
    ports->add_flag("--json", json, R"(print one JSON array of {"name", "description"} objects)");

    CLI::App* command = nullptr;
    try {
        CheckCommandWord(arguments, app);
        command = arguments.front().starts_with("-") ? &app : app.get_subcommand(arguments.front());
        CheckRepeatedOptions(arguments, *command);
        const std::vector<std::string> kept = WithEmptyValuesKept(arguments, *command);
        // The parser takes the arguments last first.
        std::vector<std::string> reversed(kept.rbegin(), kept.rend());
        app.parse(reversed);
        const TMessages messages{err, errIsTerminal};
        if (make->parsed()) {
            RunMakeCommand(makeOptions, out, err);
        } else if (show->parsed()) {
            ShowConfigImage(ReadImageFile(file, in), json ? TShowFormat::Json : TShowFormat::Text,
                            out, err);
        } else if (write->parsed()) {
            const bool settingsGiven =
                std::any_of(settings.begin(), settings.end(),
                            [](const CLI::Option* o) { return o->count() > 0; });
            if (!file.empty() && settingsGiven) {
                throw EUsageError("give a file or settings, not both");
            }
            const TConfigImage image =
                !file.empty() ? ReadImageFile(file, in)
                              : ReadConfigImage(MakeConfigFile(writeSettings.Settings, err));
            RunWriteCommand(board, image, out, messages);
        } else if (batch->parsed()) {
            const bool settingsGiven =
                std::any_of(batchSettingOptions.begin(), batchSettingOptions.end(),
                            [](const CLI::Option* o) { return o->count() > 0; });
            if (!file.empty() && (settingsGiven || batchOptions.Boards)) {
                throw EUsageError("give a file, or settings and --boards, not both");
            }
            std::vector<TBoardRow> rows;
            if (batchOptions.Boards) {
                rows = ReadBoardRows(ReadInput(*batchOptions.Boards, in), batchSettings.Settings,
                                     [&err](std::size_t row, const TClampedEntry& clamped) {
                                         err << "vardel-eep: row " << row << ": "
                                             << ClampWarning(clamped).substr(12);
                                     });
            } else {
                rows.push_back({0, !file.empty() ? ReadImageFile(file, in)
                                                 : ReadConfigImage(MakeConfigFile(
                                                       batchSettings.Settings, err))});
            }
            const int code = RunBatchCommand(board, batchOptions, rows, !batchOptions.Boards,
                                             {in, inIsTerminal && errIsTerminal}, out, messages);
            CheckWritten(out);
            return code;
        } else if (restore->parsed()) {
            RunRestoreCommand(board, file, whole, out, messages);
        } else if (backups->parsed()) {
            RunBackupsCommand(json, out, err);
        } else if (ports->parsed()) {
            ShowSerialPorts(SerialPorts(), json ? TPortsFormat::Json : TPortsFormat::Text, out,
                            err);
        } else {
            RunReadCommand(board, json, out, messages);
        }
        CheckWritten(out);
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
    } catch (const EBoardSettingError& error) {
        err << "vardel-eep: " << error.Message() << " (see 'vardel-eep " << command->get_name()
            << " --help')\n";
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
