#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vardel {

// A programmer or a part as avrdude lists it: its id and what it is.
struct TAvrdudeEntry {
    std::string Id;          // "arduino", "m328p"
    std::string Description; // "Arduino for bootloader using STK500 v1 protocol", "ATmega328P"
    bool operator==(const TAvrdudeEntry&) const = default;
};

// The "  id = description" lines of what avrdude -c '?' or -p '?' prints, in its order.
std::vector<TAvrdudeEntry> AvrdudeEntries(std::string_view listing);

// The ids of the programmers that avrdude -c '*/s' shows with "connection_type = serial;".
std::vector<std::string> SerialProgrammerIds(std::string_view configuration);

// The programmers with the serial ones first, each group in avrdude's order.
std::vector<TAvrdudeEntry> SerialFirst(const std::vector<TAvrdudeEntry>& programmers,
                                       const std::vector<std::string>& serialIds);

} // namespace vardel
