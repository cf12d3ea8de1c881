#pragma once

#include <string>
#include <string_view>

namespace vardel {

// What the programmer that answered says of itself in avrdude's -v messages: the protocol it
// answered in and its versions, or its id.
struct TProgrammerAnswer {
    enum class TProtocol {
        None,      // it named nothing (a USB boot loader, or a protocol that names no version)
        Stk500v1,  // "Hardware Version: 2", "Firmware Version: 1.16"
        Stk500v2,  // "Hardware Version: 15", "Firmware Version Controller : 2.10"
        Butterfly, // AVR109: "Programmer id    = CATERIN; type = S"
    };
    TProtocol Protocol = TProtocol::None;
    int Hardware = 0;
    int Major = 0;
    int Minor = 0;
    std::string Id; // an AVR109 programmer's id

    bool operator==(const TProgrammerAnswer&) const = default;
};

// The answer in avrdude's -v messages.
TProgrammerAnswer ProgrammerAnswerIn(std::string_view messages);

// The answer in words: "hardware version 2, firmware version 1.16", "the id CATERIN", or "".
std::string AnswerText(const TProgrammerAnswer& answer);

} // namespace vardel
