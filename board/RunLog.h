#pragma once

#include "RunRecord.h"

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace vardel {

// The run's log: `named`, else a new name for the local time `start` in the user's folder of run
// logs (made when it is not there): ".../runs/2026-12-25_10-15-03.jsonl". Throws EBoardError when
// there is no such folder or it cannot be made.
std::filesystem::path RunLogPath(const std::optional<std::string>& named, const std::tm& start);

// Appends the record's line and syncs it to disk; the system's words for why it cannot, else none.
std::optional<std::string> AppendRunLog(const std::filesystem::path& log, const TRunRecord& record);

} // namespace vardel
