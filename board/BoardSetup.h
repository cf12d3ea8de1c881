#pragma once

#include "AvrdudeLists.h"
#include "platform/SerialPorts.h"

#include <optional>
#include <string>
#include <vector>

namespace vardel {

// The baud rate left blank, as the Board dialog names it: avrdude takes the programmer's own.
inline constexpr auto kProgrammersOwnBaud = "The programmer's own";
// The part's field while no part is chosen, and why no run can start then.
inline constexpr auto kNoPartChosen = "(choose the controller's chip)";
inline constexpr auto kChooseThePart = "Choose the controller's chip in Part.";

// The parts with the controller's usual chips first (m328p, m168, m2560, m644p, m1284p, in that
// order), the others after them in the order given.
std::vector<TAvrdudeEntry> UsualPartsFirst(const std::vector<TAvrdudeEntry>& parts);

// The ports for the user to pick from: the built-in ones (/dev/ttyS*, a COM port with no device
// name) last, and the one port to choose for the user, when exactly one other is there.
struct TPortChoice {
    std::vector<TSerialPort> Ports;
    std::optional<std::string> Chosen;
};
TPortChoice PortChoice(const std::vector<TSerialPort>& ports);

} // namespace vardel
