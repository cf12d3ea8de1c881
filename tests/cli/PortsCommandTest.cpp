// vardel-eep ports: the serial ports found, one a line or as JSON, and what to check when there
// are none.
#include "cli/PortsCommand.h"

#include "ToolRun.h"
#include "platform/SerialPorts.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace vardel {
namespace {

using test::RunTool;

// Checks the listing at two levels. Made-up ports go straight to ShowSerialPorts with string
// streams for the result and the note, so the exact output can be compared without hardware. The
// ports of the running system, the usage errors and the help go through the whole tool with
// RunTool; there the text and the JSON can only be held against each other, as the ports are not
// known beforehand.
std::vector<TSerialPort> SomePorts() {
    return {{"/dev/ttyACM0", "Arduino (www.arduino.cc) (7573530)"},
            {"/dev/ttyUSB0", ""},
            {"COM5", "USB-SERIAL CH340 (COM5)"}};
}

struct PortsCase {
    const char* name;
    std::vector<TSerialPort> ports;
    cli::TPortsFormat format;
    std::string out;
};

class ShowPorts : public testing::TestWithParam<PortsCase> {};

// The fixed place of one of the ports, as udev links it.
std::string LinkOf(const std::string& port) {
    // Only one port gets a link, and it is the one without a description, so the text format has
    // to keep an empty column between name and link.
    return port == "/dev/ttyUSB0" ? "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0" : "";
}

TEST_P(ShowPorts, PrintsEachPortAndNoNote) {
    std::ostringstream out;
    std::ostringstream notes;
    cli::ShowSerialPorts(GetParam().ports, GetParam().format, out, notes, LinkOf);
    EXPECT_EQ(out.str(), GetParam().out);
    EXPECT_EQ(notes.str(), "");
}

// The text columns are name, description and link, split by tabs. Without a description both tabs
// stay, so the link is still third; without a link the line ends after the description. JSON
// writes all three keys even when their values are empty. The raw strings use the delimiter j
// because (7573530)" holds the two characters that would close a plain one.
INSTANTIATE_TEST_SUITE_P(
    Table, ShowPorts,
    testing::Values(
        PortsCase{"Text", SomePorts(), cli::TPortsFormat::Text,
                  "/dev/ttyACM0\tArduino (www.arduino.cc) (7573530)\n"
                  "/dev/ttyUSB0\t\t/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0\n"
                  "COM5\tUSB-SERIAL CH340 (COM5)\n"},
        PortsCase{"Json", SomePorts(), cli::TPortsFormat::Json,
                  R"j([{"name":"/dev/ttyACM0","description":"Arduino (www.arduino.cc) (7573530)",)j"
                  R"j("link":""},)j"
                  R"j({"name":"/dev/ttyUSB0","description":"",)j"
                  R"j("link":"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0"},)j"
                  R"j({"name":"COM5","description":"USB-SERIAL CH340 (COM5)","link":""}])j"
                  "\n"},
        PortsCase{"JsonEscapesWhatTheNamesHold",
                  {{R"(C:\ports\"odd")", "ünïcode"}},
                  cli::TPortsFormat::Json,
                  R"([{"name":"C:\\ports\\\"odd\"","description":"ünïcode","link":""}])"
                  "\n"}),
    test::CaseName());

TEST(ShowPorts, NoneSaysWhatToCheckAndPrintsNoPort) {
    for (const auto& [format, printed] :
         {std::pair{cli::TPortsFormat::Text, ""}, std::pair{cli::TPortsFormat::Json, "[]\n"}}) {
        std::ostringstream out;
        std::ostringstream notes;
        cli::ShowSerialPorts({}, format, out, notes);
        EXPECT_EQ(out.str(), printed);
        std::string advice = NoSerialPortAdvice();
        // The advice follows "vardel-eep: " in the note, so it is expected there with a small
        // first letter and otherwise unchanged. front() needs the text not to be empty.
        advice.front() = 'n';
        EXPECT_EQ(notes.str(), "vardel-eep: " + advice + "\n");
    }
#ifndef _WIN32
    EXPECT_NE(NoSerialPortAdvice().find("join the dialout group"), std::string::npos);
#else
    EXPECT_NE(NoSerialPortAdvice().find("(Device Manager, Ports)"), std::string::npos);
#endif
}

// The ports this system has now: whatever they are, the command succeeds, its text and its JSON
// name the same ports, and the note comes exactly when there are none.
TEST(PortsCommand, TextAndJsonListTheSamePortsAndSucceed) {
    const auto text = RunTool({"ports"});
    const auto json = RunTool({"ports", "--json"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    ASSERT_EQ(json.exitCode, 0) << json.err;
    std::string fromJson;
    for (const auto& port : nlohmann::json::parse(json.out)) {
        const std::string description = port.at("description");
        fromJson += port.at("name").get<std::string>() +
                    (description.empty() ? "" : "\t" + description) + "\n";
    }
    EXPECT_EQ(text.out, fromJson);
    EXPECT_EQ(text.err, json.err);
    // Without ports the JSON is still [], so the text output has to tell whether there were any:
    // exactly one of its two streams may be empty.
    EXPECT_EQ(text.err.empty(), !text.out.empty()) << text.err;
}

TEST(PortsCommand, UsageErrors) {
    for (const auto& [arguments, message] : {
             // The first element names its type, and the plain braces after it are converted to
             // the same type.
             std::pair<std::vector<std::string>, std::string>{
                 {"ports", "/dev/ttyUSB0"},
                 "vardel-eep: '/dev/ttyUSB0' was not expected here (see 'vardel-eep ports "
                 "--help')\n"},
             {{"ports", "--jsn"},
              "vardel-eep: there is no option --jsn; did you mean --json? (see 'vardel-eep ports "
              "--help')\n"},
             {{"ports", "--json", "--json"},
              "vardel-eep: --json is given more than once; give it once (see 'vardel-eep ports "
              "--help')\n"},
             {{"port"},
              "vardel-eep: 'port' is no command; did you mean 'ports'? The commands are make, "
              "show, write, batch, read, restore, backups and ports (see 'vardel-eep --help')\n"},
         }) {
        // The hint names the command's own help once the command is known; the misspelt 'port'
        // gets the help of the whole tool.
        const auto result = RunTool(arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, message);
    }
}

TEST(PortsCommand, HelpNamesTheFormats) {
    const auto result = RunTool({"ports", "--help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.out.find("Usage: vardel-eep ports [OPTIONS]"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("--json"), std::string::npos) << result.out;
    // The two spaces match the padded name in the list of commands; a mention within a sentence
    // would have one.
    EXPECT_NE(RunTool({"--help"}).out.find("ports  "), std::string::npos);
}

} // namespace
} // namespace vardel
