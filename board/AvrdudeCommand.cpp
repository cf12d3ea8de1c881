#include "AvrdudeCommand.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vardel {
namespace {

// avrdude's STK500 version 1 protocols, which take "-x attempts=": with two, a board that does
// not answer is given up in about ten seconds.
constexpr std::array<std::string_view, 2> kRetryingTypes{"arduino", "stk500"};

// -c, -p, -P and -b as the connection has them, and -x attempts=N where the programmer takes it.
std::vector<std::string> ConnectionArguments(const TResolvedConnection& connection, int attempts) {
    const TBoardConnection& words = connection.Connection;
    std::vector<std::string> arguments{"-c", words.Programmer, "-p", words.Part, "-P", words.Port};
    if (words.Baud) {
        arguments.insert(arguments.end(), {"-b", std::to_string(*words.Baud)});
    }
    if (std::find(kRetryingTypes.begin(), kRetryingTypes.end(), connection.Programmer.Type) !=
        kRetryingTypes.end()) {
        arguments.insert(arguments.end(), {"-x", "attempts=" + std::to_string(attempts)});
    }
    return arguments;
}

} // namespace

std::vector<std::string> AvrdudeSessionArguments(const TResolvedConnection& connection, bool writes,
                                                 const std::string& imageFile) {
    std::vector<std::string> arguments = ConnectionArguments(connection, 2);
    arguments.insert(arguments.end(), {"-v", "-t", "-D"});
    if (writes) {
        arguments.insert(arguments.end(),
                         {"-U", "eeprom:w:" + imageFile + ":i", "-U", "eeprom:r:-:i"});
    }
    return arguments;
}

std::vector<std::string> AvrdudeSignatureArguments(const TResolvedConnection& connection) {
    std::vector<std::string> arguments = ConnectionArguments(connection, 1);
    arguments.emplace_back("-n");
    return arguments;
}

} // namespace vardel
