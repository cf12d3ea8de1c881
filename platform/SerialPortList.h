#pragma once

#include "platform/SerialPorts.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vardel {

// Whether port name `a` comes before `b`: numbers within the names are compared as numbers, so
// COM2 comes before COM10 and /dev/ttyUSB9 before /dev/ttyUSB10.
bool PortNameBefore(std::string_view a, std::string_view b);

// The ports in the order of their names, each name once (the first of a name is kept).
std::vector<TSerialPort> SortedPorts(std::vector<TSerialPort> ports);

// The COM ports the system lists, each described by the friendly name its device has, where
// one is known ("USB-SERIAL CH340 (COM5)"), in the order of their names.
std::vector<TSerialPort> NamedComPorts(const std::vector<std::string>& names,
                                       const std::map<std::string, std::string>& friendlyNames);

} // namespace vardel
