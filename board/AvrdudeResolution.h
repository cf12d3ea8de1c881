#pragma once

#include "BoardConnection.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vardel {

// A programmer as avrdude resolves a name for it: from its own avrdude.conf, the user's
// ~/.avrduderc and any file it is told of, ignoring case, parents' fields included.
struct TProgrammerEntry {
    std::string Id;             // the entry's id, as avrdude names it: "arduino" for "Arduino"
    std::string Type;           // its protocol: "arduino", "stk500", "stk500v2", "butterfly", ...
    bool BootLoader = false;    // whether it programs through the chip's own code (PM_SPM)
    std::string ConnectionType; // "serial", "usb", ...
};

// A part as avrdude resolves its name (an id or a description, ignoring case).
struct TPartEntry {
    std::string Id;          // "m328p"
    std::string Description; // "ATmega328P"
    std::size_t EepromSize = 0;
    std::vector<std::uint8_t> Signature; // its signature bytes: 1E 95 0F; empty when none is known
};

// The connection with the programmer and part avrdude resolved its words to: the connection
// holds their ids, which every later run passes on.
struct TResolvedConnection {
    TBoardConnection Connection;
    TProgrammerEntry Programmer;
    TPartEntry Part;
};

// avrdude's arguments to show the entries the connection's programmer and part resolve to, one
// field a line (-c NAME/St -p NAME/St), touching no port. Throws EBoardSettingError for a name
// avrdude would read as a pattern or a request (it holds "*", "?" or "/").
std::vector<std::string> AvrdudeResolveArguments(const TBoardConnection& connection);

// The entries in what those arguments printed (standard output). Throws EBoardError for a
// programmer or part that avrdude knows not, EBoardSettingError for a name that matches more than
// one entry.
TResolvedConnection ResolvedConnection(const TBoardConnection& connection, std::string_view shown);

} // namespace vardel
