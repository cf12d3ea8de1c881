#pragma once

#include "platform/SerialPorts.h"

#include <ostream>

namespace vardel {

// A port as a failed expectation shows it: {"/dev/ttyUSB0", "FTDI FT232R USB UART (A1B2C3)"}.
inline void PrintTo(const TSerialPort& port, std::ostream* out) {
    *out << "{\"" << port.Name << "\", \"" << port.Description << "\"}";
}

} // namespace vardel
