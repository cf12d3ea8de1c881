#pragma once

#include "platform/PortPresence.h"
#include "platform/SerialPorts.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vardel {

// The USB serial ports (ttyUSB*, ttyACM*) whose device files exist under `dev`, described by
// what the kernel's device tree under `sys` says of their USB device: maker, product and serial
// number. SerialPorts() is this for "/sys" and "/dev".
std::vector<TSerialPort> SerialPortsUnder(const std::filesystem::path& sys,
                                          const std::filesystem::path& dev);

// The USB device of `port` (its links followed to the device file) as the device tree under `sys`
// names it; none when it is no USB device's tty. PortUsbIdentity is this for "/sys".
std::optional<TUsbIdentity> UsbIdentityUnder(const std::filesystem::path& sys,
                                             const std::string& port);

// The link in `byPath` (/dev/serial/by-path) that leads to the device file `port`; empty when
// none does.
std::string PathLinkUnder(const std::filesystem::path& byPath, const std::string& port);

} // namespace vardel
