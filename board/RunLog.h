#pragma once

#include "RunRecord.h"

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace vardel {

// The record as one line of the run's log (JSON, no line end): "time", "sequence", "port", "usb"
// ({"vendor", "product", "serial"} or null), "programmer", "part", "boot_loader", "before" and
// "image" (hex of addresses 0 to 7; "before" null when not read), "result", "message", "backup",
// "eeprom_crc32" (8 hex digits, null when not read back) and "seconds".
std::string RunLogLine(const TRunRecord& record);

// The run's log: `named`, else a new name for the local time `start` in the user's folder of run
// logs (made when it is not there): ".../runs/2026-12-25_10-15-03.jsonl". Throws EBoardError when
// there is no such folder or it cannot be made.
std::filesystem::path RunLogPath(const std::optional<std::string>& named, const std::tm& start);

// Appends the record's line and syncs it to disk; the system's words for why it cannot, else none.
std::optional<std::string> AppendRunLog(const std::filesystem::path& log, const TRunRecord& record);

} // namespace vardel
