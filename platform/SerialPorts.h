#pragma once

#include <string>
#include <vector>

namespace vardel {

// A serial port the system has, and what it is, for a user to pick.
struct TSerialPort {
    // What avrdude's -P takes: "/dev/ttyUSB0", "COM5".
    std::string Name;
    // "FTDI FT232R USB UART (A1B2C3)", "USB-SERIAL CH340 (COM5)"; may be empty.
    std::string Description;

    friend bool operator==(const TSerialPort&, const TSerialPort&) = default;
};

// The serial ports that exist now, in a stable order (by name, COM2 before COM10): on Linux the
// USB serial adapters and boards (/dev/ttyUSB*, /dev/ttyACM*), on Windows the COM ports. It reads
// the system afresh at each call (a few small files or registry keys) and keeps no state, so any
// thread may call it; none found is an empty list, never an error.
std::vector<TSerialPort> SerialPorts();

// The port's one fixed place, whichever name the system gives the board that comes on it: on Linux
// the /dev/serial/by-path link that leads to it (by-id links collide for adapters without a serial
// number); empty where there is none, and on Windows, whose COM names are fixed already.
std::string SerialPortPathLink(const std::string& port);

// What to check when SerialPorts() finds none, in one sentence or a few for the user: the cable
// and the adapter's driver, and on Linux who may open which port.
std::string NoSerialPortAdvice();

} // namespace vardel
