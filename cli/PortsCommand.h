#pragma once

#include "platform/SerialPorts.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace vardel::cli {

enum class TPortsFormat { Text, Json };

// Prints the serial ports: as text one a line, the name and, where there is one, a tab and the
// description, and where the port has a fixed place (`linkOf`: SerialPortPathLink) a tab and its
// link; as JSON one array of {"name", "description", "link"} objects (empty where none is known).
// With no port the text is empty and the JSON an empty array, and `notes` says what to check.
void ShowSerialPorts(
    const std::vector<TSerialPort>& ports, TPortsFormat format, std::ostream& out,
    std::ostream& notes,
    const std::function<std::string(const std::string&)>& linkOf = SerialPortPathLink);

} // namespace vardel::cli
