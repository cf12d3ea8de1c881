#pragma once

#include "platform/SerialPorts.h"

#include <ostream>
#include <vector>

namespace vardel::cli {

enum class TPortsFormat { Text, Json };

// Prints the serial ports: as text one a line, the name and, where there is one, a tab and the
// description; as JSON one array of {"name", "description"} objects (an empty description where
// none is known). With no port the text is empty and the JSON an empty array, and `notes` says
// what to check.
void ShowSerialPorts(const std::vector<TSerialPort>& ports, TPortsFormat format, std::ostream& out,
                     std::ostream& notes);

} // namespace vardel::cli
