#pragma once

#include "BoardConnection.h"
#include "Host.h"

#include <optional>
#include <string>
#include <string_view>

namespace vardel {

// The message for a run in which avrdude found no USB programmer of the connection's kind, or
// none it may open: the programmer's name and USB ids, and what to check on `host` (that it is
// plugged in; on Linux the permission to open it, on Windows its driver). None for a programmer
// this knows nothing of, or when avrdude's messages (`avrdudeText`) tell of another failure.
std::optional<std::string> UsbProgrammerNotFound(const TBoardConnection& connection,
                                                 std::string_view avrdudeText, THost host);

} // namespace vardel
