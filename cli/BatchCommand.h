#pragma once

#include "BoardCommands.h"
#include "board/BoardRows.h"

#include <chrono>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vardel::cli {

// The options of `batch` beyond how avrdude reaches the boards.
struct TBatchOptions {
    std::optional<std::string> Boards; // --boards CSV
    std::optional<int> Count;          // --count N
    std::optional<std::string> Log;    // --log FILE
    int SettleMs = 1000;               // --settle MS
};

// A production run on the one port of `board`: each board that comes there is written with the
// next of `rows` (with `repeat`, every board with the first), one line per board on `out`, one
// record per board in the log, a stop at a board that fails (on a terminal, Enter on `in` goes
// on), a summary at the end. Returns the exit code. Throws EUsageError for a port that does not
// come and go with the boards, EBoardError for a run that cannot start.
int RunBatchCommand(const TBoardOptions& board, const TBatchOptions& batch,
                    const std::vector<TBoardRow>& rows, bool repeat, std::istream& in,
                    std::ostream& out, const TMessages& messages);

} // namespace vardel::cli
