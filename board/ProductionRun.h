#pragma once

#include "BoardRows.h"
#include "ChipSignature.h"
#include "RunRecord.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vardel {

// How the run knows that the next board is on.
enum class TArming {
    Port,      // the port comes with each board (a USB serial adapter on it) and goes with it
    Operator,  // the operator says so (Enter, a button) where no port comes and goes
    Signature, // the chip behind an ISP programmer answers with the part's signature, asked
               // read-only, after no chip had
};

// How a production run goes: the one port its boards come on, how long a board that has come is
// left to settle, after how many boards written it ends, whether someone is there to say to go on
// after a board that failed (a terminal, a window), and how a board is armed.
struct TProductionSettings {
    std::string Port;
    std::chrono::milliseconds Settle{1000}; // for Port arming
    std::optional<int> Count;
    bool CanAcknowledge = false;
    std::string Log; // the log's path, for what is shown
    TArming Arming = TArming::Port;
};

// Where a run is.
enum class TRunPhase {
    WaitingForBoard,       // a board is to be put on: the port is not there, the operator has
                           // not said, or no chip answers with the part's signature
    Settling,              // a board has come on the port; it is left to settle, its port tried
    Writing,               // the front-end writes the board (RunBoardTask)
    WaitingForUnplug,      // the board is done; the next comes once this one is gone (its port,
                           // or any chip's signature); with Operator arming never
    WaitingForAcknowledge, // a board failed: the operator is to say to go on
    Ended,
};

// Why a run ended.
enum class TRunEnd {
    Done,      // the count or the table's rows are through
    Failed,    // a board failed with no one to say to go on
    Stopped,   // the operator stopped it
    LogFailed, // the log could not be written
};

// What the front-end is to do now.
struct TRunStep {
    enum class TKind {
        Wait,         // look at the port again in about kPortPoll (with Operator arming: wait
                      // for the operator, then Arm)
        Probe,        // try to open the port (PortOpenRefused), then Probed
        AskSignature, // ask the chip's signature, read-only (AvrdudeSignatureArguments), then
                      // ChipAnswered
        Write,        // write Image to the board as board Sequence, then BoardEnded
        End,          // the run is over: View().End says why, ExitCode() the tool's code
    };
    TKind Kind = TKind::Wait;
    int Sequence = 0;
    TConfigImage Image{};
};

// How often the front-end looks whether the port is there.
inline constexpr std::chrono::milliseconds kPortPoll{100};
// How long after the chip last answered it is asked again, at the least: each ask restarts the
// chip behind an ISP programmer.
inline constexpr std::chrono::milliseconds kSignaturePoll{2000};

// Everything a front-end shows of a run.
struct TProductionView {
    TRunPhase Phase = TRunPhase::WaitingForBoard;
    // "Waiting for board 3 on /dev/serial/by-path/...", "Writing board 3", "Unplug board 3", ...
    std::string Status;
    std::vector<TRunRecord> Recent; // the last boards, newest first
    int Written = 0;
    int Failed = 0; // refused and failed
    std::optional<TRunEnd> End;
    std::string EndMessage; // why it ended, for LogFailed
    bool CanStop = true;
    bool CanAcknowledge = false;
    bool CanArm = false; // the operator is to say that the next board is on (Operator arming)
};

// A production run, whatever drives it: one board per arming (the port comes, settles, the board
// is written, the port goes; or the operator says the board is on; or the chip's signature goes
// from none to the part's and back to none), a table's rows in order or one image for every
// board, a stop at a board that fails. A board still on is never written twice. The front-end
// looks at the port or asks the chip when Next asks, and reports what it did; it draws View()
// after each call. Times are a steady clock's.
class TProductionRun {
public:
    // Every board gets one of `rows` in order, a failed board's row kept for the next; with
    // `repeat` every board gets the first row's image and the run ends only by the count.
    TProductionRun(TProductionSettings settings, std::vector<TBoardRow> rows, bool repeat);

    // What to do now, with the port there or not (looked at for Port arming only).
    TRunStep Next(std::chrono::milliseconds now, bool portPresent);
    // The port was tried: refused for now (in use, or not yet this user's) or open to avrdude.
    void Probed(bool refusedForNow, std::chrono::milliseconds now);
    // The operator says the next board is on (Operator arming, while View().CanArm).
    void Arm();
    // The chip answered as `answer` says when asked for by AskSignature, the ask ended at `now`.
    void ChipAnswered(const TChipAnswer& answer, std::chrono::milliseconds now);
    // The board asked for by Write ended as `record` says; `logFailure` when its log line could
    // not be written.
    void BoardEnded(const TRunRecord& record, const std::optional<std::string>& logFailure);
    // The operator says to go on after a board that failed.
    void Acknowledge();
    // The operator stops the run; a board being written gets a write's stop (StopAsked).
    void Stop();

    [[nodiscard]] bool StopAsked() const { return stopAsked_; }
    [[nodiscard]] const TProductionView& View() const { return view_; }
    // The tool's exit code once ended: 0 for a run done or stopped between boards, else 1.
    [[nodiscard]] int ExitCode() const;
    // "3 boards written, 1 failed; log: PATH".
    [[nodiscard]] std::string Summary() const;

private:
    void EndWith(TRunEnd end);
    void Show();
    [[nodiscard]] TRunStep StartWrite();
    [[nodiscard]] bool SignatureDue(std::chrono::milliseconds now) const;
    [[nodiscard]] int NextSequence() const { return view_.Written + view_.Failed + stopped_ + 1; }

    TProductionSettings settings_;
    std::vector<TBoardRow> rows_;
    bool repeat_;
    std::size_t row_ = 0;
    std::chrono::milliseconds settleFrom_{0};
    std::optional<std::chrono::milliseconds> refusedAt_;
    bool openable_ = false;
    bool armed_ = false; // by the operator or the chip's signature: Next hands out the write
    std::optional<std::chrono::milliseconds> answeredAt_; // the chip's last answer
    std::string chipNote_; // what is wrong with the last answer, shown while it holds
    bool stopAsked_ = false;
    int stopped_ = 0;
    TProductionView view_;
};

} // namespace vardel
