/*
 * Picks the file for a run's log and appends a JSON line to it for each record handed in.
 */
#include "RunLog.h"

#include "BoardError.h"
#include "RunLogLine.h"
#include "platform/AppendFile.h"
#include "platform/Exceptions.h"
#include "platform/PathText.h"
#include "platform/UserFiles.h"

#include <system_error>

namespace vardel {

std::filesystem::path RunLogPath(const std::optional<std::string>& named, const std::tm& start) {
    if (named) {
        // A named log is taken as it is, and no folder is made for it.
        return PathFromUtf8(*named);
    }
    const auto folder = RunLogFolder();
    if (!folder) {
        throw EBoardError("there is no folder for the run's log (no home folder is set); name "
                          "one with --log");
    }
    std::error_code ec;
    // A folder already there is no error. The error code keeps the library from throwing its own
    // exception, so the user gets a message that names the option.
    std::filesystem::create_directories(*folder, ec);
    if (ec) {
        throw EBoardError("the folder for the run's log cannot be made as " + PathText(*folder) +
                          " (" + ec.message() + "); name another with --log");
    }
    std::array<char, 32> stamp{};
    const std::size_t length =
        std::strftime(stamp.data(), stamp.size(), "%Y-%m-%d_%H-%M-%S", &start);
    return *folder / (std::string(stamp.data(), length) + ".jsonl");
}

std::optional<std::string> AppendRunLog(const std::filesystem::path& log,
                                        const TRunRecord& record) {
    try {
        // The line and its end go in one append. A failure comes back as text, so the caller
        // decides whether the run goes on.
        AppendSynced(log, RunLogLine(record) + "\n");
        return std::nullopt;
    } catch (const Exception& error) {
        return error.Message();
    }
}

} // namespace vardel
