#include "BatchCommand.h"

#include "Errors.h"
#include "board/BoardError.h"
#include "board/ProductionRun.h"
#include "board/RunBoard.h"
#include "board/RunLog.h"
#include "platform/ClockTime.h"
#include "platform/PathText.h"
#include "platform/PortPresence.h"
#include "platform/StopRequest.h"

#include <thread>

namespace vardel::cli {
namespace {

using std::chrono::milliseconds;

milliseconds SteadyNow() {
    return std::chrono::duration_cast<milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

// The operator's word after a board that failed: Enter goes on, Ctrl-C (or the input's end) ends.
void AskToGoOn(TProductionRun& run, const TRunRecord& failed, std::istream& in,
               const TMessages& messages) {
    messages.Err << "vardel-eep: board " << failed.Sequence << " " << ResultName(failed.Result)
                 << ": unplug it, press Enter to go on with the next board, Ctrl-C to end\n"
                 << std::flush;
    std::string line;
    if (std::getline(in, line) && !TStopRequest::Asked()) {
        run.Acknowledge();
    } else {
        run.Stop();
    }
}

} // namespace

int RunBatchCommand(const TBoardOptions& board, const TBatchOptions& batch,
                    const std::vector<TBoardRow>& rows, bool repeat, std::istream& in,
                    std::ostream& out, const TMessages& messages) {
    const std::string& port = board.Connection.Port;
    if (!PortComesAndGoes(port)) {
        throw EUsageError("batch takes a port that comes with each board and goes with it (a "
                          "/dev/serial/by-path/... link or a COM port); \"" +
                          port +
                          "\" is always there, and the run has no other way yet to know that the "
                          "next board is on (by Enter or by the chip's signature)");
    }
    if (batch.Count && *batch.Count < 1) {
        throw EUsageError("--count must be 1 or more");
    }
    if (batch.SettleMs < 0) {
        throw EUsageError("--settle must be 0 or more milliseconds");
    }
    CheckConnection(board.Connection);
    const TBoardTrust trust{board.BootLoaderWritesEeprom, TFrontEnd::CommandLine, std::nullopt};
    const TBoardRunSettings settings{board.Avrdude, std::nullopt};
    const TRunBoardSetup setup{
        board.Connection,
        ResolveConnection(FindAvrdude(board.Avrdude, TFrontEnd::CommandLine), board.Connection),
        trust, settings};
    const std::filesystem::path log = RunLogPath(batch.Log, LocalTimeOf(TimeNow()));
    messages.Err << "vardel-eep: the run's log is " << PathText(log) << '\n' << std::flush;

    const TStopRequest stop;
    TProductionRun run(
        {port, milliseconds(batch.SettleMs), batch.Count, messages.Terminal, PathText(log)}, rows,
        repeat);
    const std::unique_ptr<TBoardRunWatch> watch = MessagesWatch(board, messages);
    std::optional<TRunPhase> shown;
    for (;;) {
        if (TStopRequest::Asked()) {
            run.Stop();
        }
        const TRunStep step = run.Next(SteadyNow(), PortExists(port));
        if (run.View().Phase != shown && run.View().Phase != TRunPhase::Ended) {
            shown = run.View().Phase;
            if (!board.Quiet && *shown != TRunPhase::Writing) {
                messages.Err << "vardel-eep: " << run.View().Status << '\n' << std::flush;
            }
        }
        if (step.Kind == TRunStep::TKind::End) {
            break;
        }
        if (step.Kind == TRunStep::TKind::Wait) {
            std::this_thread::sleep_for(kPortPoll);
        } else if (step.Kind == TRunStep::TKind::Probe) {
            run.Probed(PortRefusedForNow(port), SteadyNow());
        } else {
            const TRunRecord record = WriteRunBoard(setup, step.Sequence, step.Image, *watch,
                                                    [] { return TStopRequest::Asked(); });
            const std::optional<std::string> logFailure = AppendRunLog(log, record);
            out << BoardLine(record) << '\n' << std::flush;
            run.BoardEnded(record, logFailure);
            if (run.View().Phase == TRunPhase::WaitingForAcknowledge) {
                AskToGoOn(run, record, in, messages);
            }
        }
    }
    if (run.View().End == TRunEnd::LogFailed) {
        messages.Err << "vardel-eep: " << run.View().EndMessage << '\n';
    }
    out << run.Summary() << '\n' << std::flush;
    return run.ExitCode();
}

} // namespace vardel::cli
