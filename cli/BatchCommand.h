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
    std::optional<std::string> Arm;    // --arm port|enter|signature
};

// Where the operator's Enter comes from, and whether a person types there (standard input and
// error are terminals).
struct TOperatorInput {
    std::istream& In;
    bool Terminal = false;
};

// A production run on the one port of `board`: each board armed there (--arm: the port comes,
// Enter on the terminal, or the chip's signature) is written with the next of `rows` (with
// `repeat`, every board with the first), one line per board on `out`, one record per board in the
// log, a stop at a board that fails (on a terminal, Enter goes on), a summary at the end. Returns
// the exit code. Throws EUsageError for an arming the port, the programmer or the terminal cannot
// have, EBoardError for a run that cannot start.
int RunBatchCommand(const TBoardOptions& board, const TBatchOptions& batch,
                    const std::vector<TBoardRow>& rows, bool repeat, const TOperatorInput& input,
                    std::ostream& out, const TMessages& messages);

} // namespace vardel::cli
