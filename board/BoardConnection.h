#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vardel {

// How avrdude reaches the board: its programmer id (-c), port (-P), part (-p) and, where the
// programmer takes one, the baud rate (-b). Nothing is guessed: the controller's chip is the
// user's to name.
struct TBoardConnection {
    std::string Programmer;
    std::string Port;
    std::string Part;
    std::optional<std::int32_t> Baud;
};

// Throws EBoardSettingError for an empty programmer, port or part, one that begins with "-" (which
// avrdude would read as an option), or a baud rate that is not positive.
void CheckConnection(const TBoardConnection& connection);

// The baud rate a user typed: none for an empty text (the programmer's own), else a positive whole
// number in decimal digits, blanks around it ignored. Throws EBoardSettingError for any other text.
std::optional<std::int32_t> BaudRateFromText(std::string_view text);

// The connection in words, for messages: "arduino on /dev/ttyUSB0, part m328p, 57600 baud".
std::string ConnectionText(const TBoardConnection& connection);

} // namespace vardel
