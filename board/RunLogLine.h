#pragma once

#include "RunRecord.h"

#include <string>

namespace vardel {

// The record as one line of the run's log (JSON, no line end): "time", "sequence", "port", "usb"
// ({"vendor", "product", "serial"} or null), "programmer", "part", "boot_loader", "before" and
// "image" (hex of addresses 0 to 7; "before" null when not read), "result", "message", "backup",
// "eeprom_crc32" (8 hex digits, null when not read back) and "seconds".
std::string RunLogLine(const TRunRecord& record);

} // namespace vardel
