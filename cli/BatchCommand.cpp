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

// The arming --arm asks for, else the port's own where it comes and goes, else Enter where a
// person is at the terminal. Throws EUsageError for one that cannot be had; the signature's needs
// of the programmer are checked once avrdude has resolved it.
TArming ArmingOf(const TBatchOptions& batch, const std::string& port, bool operatorThere) {
    const std::string always = "\"" + port + "\" is always there";
    if (batch.Arm == "signature") {
        return TArming::Signature;
    }
    if (batch.Arm == "enter") {
        if (!operatorThere) {
            throw EUsageError("--arm enter takes Enter on a terminal, and standard input or error "
                              "is none: run batch on a terminal, or arm by the port or, with an "
                              "ISP programmer, by the chip's signature (--arm port, --arm "
                              "signature)");
        }
        return TArming::Operator;
    }
    if (PortComesAndGoes(port)) {
        return TArming::Port;
    }
    if (batch.Arm == "port") {
        throw EUsageError("--arm port takes a port that comes with each board and goes with it (a "
                          "/dev/serial/by-path/... link or a COM port); " +
                          always +
                          ": give --arm enter or, with an ISP programmer, --arm signature");
    }
    if (!operatorThere) {
        throw EUsageError(always + ", so it cannot say that the next board is on, and no one is "
                                   "at a terminal to press Enter: run batch on a terminal, or "
                                   "with an ISP programmer give --arm signature to arm each board "
                                   "by its chip's signature");
    }
    return TArming::Operator;
}

// Enter on the terminal arms the next board; Ctrl-C, or the input's end, ends the run.
void WaitForEnter(TProductionRun& run, std::istream& in) {
    std::string line;
    if (std::getline(in, line) && !TStopRequest::Asked()) {
        run.Arm();
    } else {
        run.Stop();
    }
}

// The operator's word after a board that failed: Enter goes on (with Enter arming, it arms the
// next board too), Ctrl-C (or the input's end) ends.
void AskToGoOn(TProductionRun& run, TArming arming, const TRunRecord& failed, std::istream& in,
               const TMessages& messages) {
    messages.Err << "vardel-eep: board " << failed.Sequence << " " << ResultName(failed.Result)
                 << (arming == TArming::Operator
                         ? ": take it off, put the next board on and press Enter to write it"
                     : arming == TArming::Signature
                         ? ": take it off the programmer, press Enter to go on with the next "
                           "board"
                         : ": unplug it, press Enter to go on with the next board")
                 << ", Ctrl-C to end\n"
                 << std::flush;
    std::string line;
    if (std::getline(in, line) && !TStopRequest::Asked()) {
        run.Acknowledge();
        run.Arm();
    } else {
        run.Stop();
    }
}

} // namespace

int RunBatchCommand(const TBoardOptions& board, const TBatchOptions& batch,
                    const std::vector<TBoardRow>& rows, bool repeat, const TOperatorInput& input,
                    std::ostream& out, const TMessages& messages) {
    const std::string& port = board.Connection.Port;
    const TArming arming = ArmingOf(batch, port, input.Terminal);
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
    if (arming == TArming::Signature && !ArmsBySignature(setup.Resolved.Programmer)) {
        throw EUsageError("--arm signature takes an ISP programmer, and avrdude's " +
                          setup.Resolved.Programmer.Id +
                          " works through the chip's boot loader, which each ask of the signature "
                          "would reset: give --arm port or --arm enter");
    }
    const std::filesystem::path log = RunLogPath(batch.Log, LocalTimeOf(TimeNow()));
    messages.Err << "vardel-eep: the run's log is " << PathText(log) << '\n' << std::flush;

    const TStopRequest stop;
    const auto stopAsked = [] {
        return TStopRequest::Asked();
    };
    TProductionRun run(
        {port, milliseconds(batch.SettleMs), batch.Count, messages.Terminal, PathText(log), arming},
        rows, repeat);
    const std::unique_ptr<TBoardRunWatch> watch = MessagesWatch(board, messages);
    std::string shown;
    for (;;) {
        if (TStopRequest::Asked()) {
            run.Stop();
        }
        const TRunStep step = run.Next(SteadyNow(), PortExists(port));
        const TProductionView& view = run.View();
        if (view.Status != shown && view.Phase != TRunPhase::Ended &&
            view.Phase != TRunPhase::Writing) {
            shown = view.Status;
            // Enter's prompt is shown even with -q.
            if (!board.Quiet || view.CanArm) {
                messages.Err << "vardel-eep: " << shown
                             << (view.CanArm ? ": put it on, then press Enter (Ctrl-C ends the run)"
                                             : "")
                             << '\n'
                             << std::flush;
            }
        }
        if (step.Kind == TRunStep::TKind::End) {
            break;
        }
        if (step.Kind == TRunStep::TKind::Wait) {
            if (view.CanArm) {
                WaitForEnter(run, input.In);
            } else {
                std::this_thread::sleep_for(kPortPoll);
            }
        } else if (step.Kind == TRunStep::TKind::Probe) {
            run.Probed(PortRefusedForNow(port), SteadyNow());
        } else if (step.Kind == TRunStep::TKind::AskSignature) {
            const TChipAnswer answer = AskRunBoardChip(setup, stopAsked);
            run.ChipAnswered(answer, SteadyNow());
        } else {
            const TRunRecord record =
                WriteRunBoard(setup, step.Sequence, step.Image, *watch, stopAsked);
            const std::optional<std::string> logFailure = AppendRunLog(log, record);
            out << BoardLine(record) << '\n' << std::flush;
            run.BoardEnded(record, logFailure);
            if (run.View().Phase == TRunPhase::WaitingForAcknowledge) {
                AskToGoOn(run, arming, record, input.In, messages);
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
