/*
 * Puts the likeliest parts and serial ports first in the lists a user picks from, working on
 * copies so the caller's lists keep their order. A port is preselected only when exactly one is
 * not built in.
 */
#include "BoardSetup.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vardel {
namespace {

constexpr std::array<std::string_view, 5> kUsualParts{"m328p", "m168", "m2560", "m644p", "m1284p"};

// A port on the computer's own board rather than a board's adapter: nothing that answers as a
// programmer is likely there.
bool BuiltIn(const TSerialPort& port) {
    const std::string_view name = port.Name;
    const bool com = name.starts_with("COM") || name.starts_with("com");
    return name.starts_with("/dev/ttyS") || (com && port.Description.empty());
}

} // namespace

std::vector<TAvrdudeEntry> UsualPartsFirst(const std::vector<TAvrdudeEntry>& parts) {
    std::vector<TAvrdudeEntry> ordered;
    for (const std::string_view usual : kUsualParts) {
        // A usual part missing from the list is skipped, so m16, m168, m328p comes out as m328p,
        // m168, m16.
        const auto found = std::find_if(parts.begin(), parts.end(),
                                        [usual](const auto& part) { return part.Id == usual; });
        if (found != parts.end()) {
            ordered.push_back(*found);
        }
    }
    for (const auto& part : parts) {
        if (std::find(kUsualParts.begin(), kUsualParts.end(), part.Id) == kUsualParts.end()) {
            ordered.push_back(part);
        }
    }
    return ordered;
}

TPortChoice PortChoice(const std::vector<TSerialPort>& ports) {
    TPortChoice choice{ports, std::nullopt};
    // Stable, so ports keep their given order within each group; the preselection below also
    // relies on the built-in ones being last.
    std::stable_partition(choice.Ports.begin(), choice.Ports.end(),
                          [](const TSerialPort& port) { return !BuiltIn(port); });
    const auto adapters = std::count_if(choice.Ports.begin(), choice.Ports.end(),
                                        [](const TSerialPort& port) { return !BuiltIn(port); });
    if (adapters == 1) {
        // With a count of one, the partition has put that port at the front.
        choice.Chosen = choice.Ports.front().Name;
    }
    return choice;
}

} // namespace vardel
