#include "AvrdudeCommand.h"

#include "platform/IntConversion.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vardel {
namespace {

// The programmers of avrdude's STK500 version 1 family, which take "-x attempts=": with two, a
// board that does not answer is given up in about ten seconds.
constexpr std::array<std::string_view, 4> kRetryingProgrammers{"arduino", "avrisp", "mib510",
                                                               "stk500v1"};

std::vector<std::string> ConnectionArguments(const TBoardConnection& connection) {
    std::vector<std::string> arguments{"-c", connection.Programmer, "-p", connection.Part,
                                       "-P", connection.Port};
    if (connection.Baud) {
        arguments.insert(arguments.end(), {"-b", std::to_string(*connection.Baud)});
    }
    if (std::find(kRetryingProgrammers.begin(), kRetryingProgrammers.end(),
                  connection.Programmer) != kRetryingProgrammers.end()) {
        arguments.insert(arguments.end(), {"-x", "attempts=2"});
    }
    return arguments;
}

// The EEPROM read back whole, as Intel HEX on standard output.
constexpr auto kReadEeprom = "eeprom:r:-:i";

} // namespace

std::vector<std::string> AvrdudeIdentifyArguments(const TBoardConnection& connection) {
    std::vector<std::string> arguments = ConnectionArguments(connection);
    arguments.emplace_back("-v");
    return arguments;
}

std::vector<std::string> AvrdudeWriteArguments(const TBoardConnection& connection,
                                               const TConfigImage& image) {
    // avrdude's immediate mode writes the listed bytes from address 0 on, and no further.
    std::string bytes;
    for (const auto byte : image) {
        bytes += (bytes.empty() ? "0x" : ",0x") + IntToHex(byte, 2);
    }
    std::vector<std::string> arguments = ConnectionArguments(connection);
    // -D: no chip erase, which would also wipe the flash.
    arguments.insert(arguments.end(), {"-D", "-U", kReadEeprom, "-U", "eeprom:w:" + bytes + ":m",
                                       "-U", kReadEeprom});
    return arguments;
}

std::vector<std::string> AvrdudeReadArguments(const TBoardConnection& connection) {
    std::vector<std::string> arguments = ConnectionArguments(connection);
    arguments.insert(arguments.end(), {"-U", kReadEeprom});
    return arguments;
}

} // namespace vardel
