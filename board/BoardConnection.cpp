#include "BoardConnection.h"

#include "BoardError.h"

#include <algorithm>
#include <charconv>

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

std::optional<std::int32_t> BaudRateFromText(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view digits = text.substr(first, text.find_last_not_of(' ') - first + 1);
    std::int32_t value = 0;
    const char* end = digits.data() + digits.size();
    const bool decimal =
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    if (!decimal || error != std::errc{} || stop != end || value <= 0) {
        throw EBoardSettingError("the baud rate \"" + std::string(text) +
                                 "\" is not a positive number");
    }
    return value;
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
