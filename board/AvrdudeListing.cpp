#include "AvrdudeListing.h"

#include "BoardError.h"
#include "platform/PathText.h"
#include "platform/Process.h"

#include <string>

namespace vardel {
namespace {

// How long avrdude may take for a list: it touches no port.
constexpr std::chrono::seconds kListTimeout{10};

// What avrdude prints for the arguments, its standard output and error together.
std::string Listing(const std::filesystem::path& avrdude,
                    const std::vector<std::string>& arguments) {
    TAvrdudeAnswer answer = AskAvrdude(avrdude, arguments);
    return answer.Output + answer.Errors;
}

} // namespace

TAvrdudeAnswer AskAvrdude(const std::filesystem::path& avrdude,
                          const std::vector<std::string>& arguments,
                          const std::string& consequence) {
    TAvrdudeAnswer answer;
    const TProcessOutcome outcome =
        RunProcess(avrdude, arguments, [&answer](const TProcessPieces& pieces, TProcessInput&) {
            answer.Errors += pieces.Errors;
            return !pieces.StopAsked && pieces.Elapsed < kListTimeout;
        });
    std::string failure;
    switch (outcome.End) {
    case TProcessOutcome::TEnd::Exited:
        answer.Output = outcome.Output;
        return answer;
    case TProcessOutcome::TEnd::NotStarted: // nothing began: nothing to add
        throw EBoardError(PathText(avrdude) +
                          " cannot be started: " + StartErrorText(outcome.StartError));
    case TProcessOutcome::TEnd::Crashed:
        failure = PathText(avrdude) + " crashed (" + CrashText(outcome.ExitCode) + ")";
        break;
    case TProcessOutcome::TEnd::Interrupted:
        failure = "stopped by the user";
        break;
    case TProcessOutcome::TEnd::Stopped:
        failure = PathText(avrdude) + " did not answer within " +
                  std::to_string(kListTimeout.count()) + " s";
        break;
    }
    throw EBoardError(consequence.empty() ? failure : failure + "; " + consequence);
}

TAvrdudeLists ReadAvrdudeLists(const std::filesystem::path& avrdude) {
    TAvrdudeLists lists;
    lists.Programmers = SerialFirst(AvrdudeEntries(Listing(avrdude, {"-c", "?"})),
                                    SerialProgrammerIds(Listing(avrdude, {"-c", "*/s"})));
    lists.Parts = AvrdudeEntries(Listing(avrdude, {"-p", "?"}));
    if (lists.Programmers.empty() || lists.Parts.empty()) {
        throw EBoardError(PathText(avrdude) + " lists no programmers or no parts");
    }
    return lists;
}

} // namespace vardel
