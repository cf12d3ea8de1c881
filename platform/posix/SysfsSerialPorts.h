#pragma once

#include "platform/SerialPorts.h"

#include <filesystem>
#include <vector>

namespace vardel {

// The USB serial ports (ttyUSB*, ttyACM*) whose device files exist under `dev`, described by
// what the kernel's device tree under `sys` says of their USB device: maker, product and serial
// number. SerialPorts() is this for "/sys" and "/dev".
std::vector<TSerialPort> SerialPortsUnder(const std::filesystem::path& sys,
                                          const std::filesystem::path& dev);

} // namespace vardel
