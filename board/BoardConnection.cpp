#include "BoardConnection.h"

#include "BoardError.h"

namespace vardel {
namespace {

void CheckWord(const char* what, const std::string& value) {
    if (value.empty()) {
        throw EBoardSettingError(std::string("no ") + what + " given");
    }
    if (value.front() == '-') {
        throw EBoardSettingError(std::string("the ") + what + " \"" + value +
                                 R"(" begins with "-", which avrdude would take for an option)");
    }
}

} // namespace

void CheckConnection(const TBoardConnection& connection) {
    CheckWord("programmer", connection.Programmer);
    CheckWord("port", connection.Port);
    CheckWord("part", connection.Part);
    if (connection.Baud && *connection.Baud <= 0) {
        throw EBoardSettingError("the baud rate " + std::to_string(*connection.Baud) +
                                 " is not a positive number");
    }
}

std::string ConnectionText(const TBoardConnection& connection) {
    std::string text =
        connection.Programmer + " on " + connection.Port + ", part " + connection.Part;
    if (connection.Baud) {
        text += ", " + std::to_string(*connection.Baud) + " baud";
    }
    return text;
}

} // namespace vardel
