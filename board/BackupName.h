#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace vardel {

// The file name of a backup of the board's EEPROM read at the local `time` through `port`:
// "2026-12-25_10-15-03_ttyUSB0.eep", and "..._ttyUSB0-2.eep" and on for the second and later
// `attempt` when a name is taken. It holds only letters, digits and ". _ -", which every system
// allows in a file name: the port's folder is left out, and any other character becomes "-".
std::string BackupFileName(const std::tm& time, std::string_view port, int attempt);

} // namespace vardel
