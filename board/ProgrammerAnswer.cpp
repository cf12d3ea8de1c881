#include "ProgrammerAnswer.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace vardel {
namespace {

// The number at `at` in the messages, after blanks; `at` is moved past it. None when there is none.
std::optional<int> NumberAt(std::string_view messages, std::size_t& at) {
    at = std::min(messages.find_first_not_of(' ', at), messages.size());
    int value = 0;
    const char* end = messages.data() + messages.size();
    const auto [stop, error] = std::from_chars(messages.data() + at, end, value);
    if (error != std::errc()) {
        return std::nullopt;
    }
    at = static_cast<std::size_t>(stop - messages.data());
    return value;
}

// The number after the last `label` in the messages, and `at` past it.
std::optional<int> NumberAfter(std::string_view messages, std::string_view label, std::size_t& at) {
    at = messages.rfind(label);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    at += label.size();
    return NumberAt(messages, at);
}

// "MAJOR.MINOR" after the last `label`, with the hardware version before it.
std::optional<TProgrammerAnswer> Stk500Versions(std::string_view messages,
                                                std::string_view firmwareLabel,
                                                TProgrammerAnswer::TProtocol protocol) {
    std::size_t at = 0;
    const auto hardware = NumberAfter(messages, "Hardware Version:", at);
    const auto major = NumberAfter(messages, firmwareLabel, at);
    if (!hardware || !major || at >= messages.size() || messages[at] != '.') {
        return std::nullopt;
    }
    ++at;
    const auto minor = NumberAt(messages, at);
    if (!minor) {
        return std::nullopt;
    }
    TProgrammerAnswer answer;
    answer.Protocol = protocol;
    answer.Hardware = *hardware;
    answer.Major = *major;
    answer.Minor = *minor;
    return answer;
}

} // namespace

TProgrammerAnswer ProgrammerAnswerIn(std::string_view messages) {
    if (auto v1 =
            Stk500Versions(messages, "Firmware Version:", TProgrammerAnswer::TProtocol::Stk500v1)) {
        return *v1;
    }
    if (auto v2 = Stk500Versions(
            messages, "Firmware Version Controller :", TProgrammerAnswer::TProtocol::Stk500v2)) {
        return *v2;
    }
    constexpr std::string_view kIdLabel = "Programmer id    = ";
    if (const auto at = messages.rfind(kIdLabel); at != std::string_view::npos) {
        const auto start = at + kIdLabel.size();
        const auto end = messages.find_first_of(";\n", start);
        TProgrammerAnswer answer;
        answer.Protocol = TProgrammerAnswer::TProtocol::Butterfly;
        answer.Id = std::string(messages.substr(start, end - start));
        return answer;
    }
    return {};
}

std::string AnswerText(const TProgrammerAnswer& answer) {
    switch (answer.Protocol) {
    case TProgrammerAnswer::TProtocol::Stk500v1:
        return "hardware version " + std::to_string(answer.Hardware) + ", firmware version " +
               std::to_string(answer.Major) + "." + std::to_string(answer.Minor);
    case TProgrammerAnswer::TProtocol::Stk500v2: {
        const std::string minor = std::to_string(answer.Minor);
        return "hardware version " + std::to_string(answer.Hardware) + ", firmware version " +
               std::to_string(answer.Major) + "." + (minor.size() < 2 ? "0" : "") + minor;
    }
    case TProgrammerAnswer::TProtocol::Butterfly:
        return "the id " + answer.Id;
    case TProgrammerAnswer::TProtocol::None:
        break;
    }
    return {};
}

} // namespace vardel
