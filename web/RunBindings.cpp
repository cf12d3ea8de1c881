// What the page's production run calls of the core: the run that vardel-eep batch drives (one
// board per arming, a stop at a board that fails, the records of the log), each board written in
// the page's session as the board section writes one.
#include "PageSession.h"
#include "ShownImage.h"
#include "board/ProductionRun.h"
#include "board/RunLogLine.h"
#include "config/HexReader.h"
#include "platform/ApplicationText.h"

#include <emscripten/bind.h>
#include <emscripten/emscripten.h>
#include <optional>
#include <utility>

namespace vardel::web {
namespace {

using emscripten::val;

// What the run's summary names as its log.
constexpr auto kPageLog = "this page's download";

const char* PhaseName(TRunPhase phase) {
    switch (phase) {
    case TRunPhase::WaitingForBoard:
        return "waitingForBoard";
    case TRunPhase::Settling:
        return "settling";
    case TRunPhase::Writing:
        return "writing";
    case TRunPhase::WaitingForUnplug:
        return "waitingForUnplug";
    case TRunPhase::WaitingForAcknowledge:
        return "waitingForAcknowledge";
    case TRunPhase::Ended:
        break;
    }
    return "ended";
}

const char* StepKindName(TRunStep::TKind kind) {
    switch (kind) {
    case TRunStep::TKind::Wait:
    case TRunStep::TKind::AskSignature: // the page's runs arm by the port
        return "wait";
    case TRunStep::TKind::Probe:
        return "probe";
    case TRunStep::TKind::Write:
        return "write";
    case TRunStep::TKind::End:
        break;
    }
    return "end";
}

// A production run in the page: the page tells whether the first board's port (or the one that
// came after it) is there, does what next() asks and draws view() after each call; times are
// performance.now()'s. The form's image goes into every board.
class TPageRun {
public:
    TPageRun(TResolvedConnection connection, const TConfigImage& image, double settle)
        : connection_(std::move(connection))
        , run_({kChosenPort, Milliseconds(settle), std::nullopt, true, kPageLog},
               {TBoardRow{1, image}}, true) {}

    // {kind: "wait" | "probe" | "write" | "end"}; for "write", session() then runs the board.
    val Next(double now, bool portPresent) {
        const TRunStep step = run_.Next(Milliseconds(now), portPresent);
        if (step.Kind == TRunStep::TKind::Probe) {
            // A port is tried only by opening it, which resets the board: avrdude's session is
            // the first to open it, and says what holds it.
            run_.Probed(false, Milliseconds(now));
        }
        if (step.Kind == TRunStep::TKind::Write) {
            step_ = step;
        }
        val next = val::object();
        next.set("kind", std::string(StepKindName(step.Kind)));
        return next;
    }

    // The session for the board next() asked to write, on the port with `usb` ({vendor,
    // product} as the browser gives them, or null); null when the board cannot be written at all,
    // its record then made.
    val Session(const val& usb) {
        record_ = TRunRecord{};
        const std::time_t time = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&time, &utc);
        record_.Time = IsoTimeText(LocalNow(), utc);
        record_.Sequence = step_.Sequence;
        record_.Port = kChosenPort;
        if (!usb.isNull()) {
            record_.Usb =
                TUsbIdentity{usb["vendor"].as<std::string>(), usb["product"].as<std::string>(), {}};
        }
        record_.Programmer = connection_.Programmer.Id;
        record_.Part = connection_.Part.Id;
        record_.Image = step_.Image;
        started_ = emscripten_get_now();
        try {
            return val(TPageSession(
                connection_, {WriteTask(step_.Image), {false, TFrontEnd::Page, std::nullopt}}));
        } catch (const EBoardError& failure) {
            RecordFailed(record_, failure, false);
            End();
        }
        return val::null();
    }

    // What the board's session tells, as the board section's model takes it.
    void Follow(const TPageSession& /*session*/, bool /*waited*/, double /*now*/) {}
    void BackupKept(const std::string& name) { record_.Backup = name; }
    void StopWaitsForTheWrite() {}
    void Refused(const std::string& why) {
        RecordFailed(record_, EBoardError(why), run_.StopAsked());
        End();
    }
    void Ended(TPageSession& session, const val& end, const std::string& lost, double /*now*/) {
        const std::optional<EBoardFailure> lostPort =
            lost.empty() ? std::nullopt : std::optional(session.LostPort(lost));
        try {
            const TBoardOutcome outcome = session.Ended(end);
            if (!lostPort) {
                RecordWritten(record_, outcome);
            }
        } catch (const EBoardError& failure) {
            if (!lostPort) {
                RecordFailed(record_, failure, run_.StopAsked());
            }
        }
        if (lostPort) {
            RecordFailed(record_, *lostPort, run_.StopAsked());
        }
        End();
    }

    // The last board's line of the log (JSON), once it ended.
    [[nodiscard]] std::string LogLine() const { return RunLogLine(record_); }
    void Acknowledge() { run_.Acknowledge(); }
    // True when a board is being written: the page is to stop its session.
    bool Stop() {
        run_.Stop();
        return run_.View().Phase == TRunPhase::Writing;
    }

    // {phase, status, written, failed, canStop, canAcknowledge, last: {sequence, result, line,
    // message} or null, recent: [line], summary}.
    [[nodiscard]] val View() const {
        const TProductionView& view = run_.View();
        val shown = val::object();
        shown.set("phase", std::string(PhaseName(view.Phase)));
        shown.set("status", view.Status);
        shown.set("written", view.Written);
        shown.set("failed", view.Failed);
        shown.set("canStop", view.CanStop);
        shown.set("canAcknowledge", view.CanAcknowledge);
        std::vector<std::string> lines;
        lines.reserve(view.Recent.size());
        for (const TRunRecord& record : view.Recent) {
            lines.push_back(BoardLine(record));
        }
        shown.set("recent", Strings(lines));
        val last = val::null();
        if (!view.Recent.empty()) {
            const TRunRecord& record = view.Recent.front();
            last = val::object();
            last.set("sequence", record.Sequence);
            last.set("result", std::string(ResultName(record.Result)));
            last.set("message", ShownErrorText(record.Message));
        }
        shown.set("last", last);
        shown.set("summary", run_.Summary());
        return shown;
    }

private:
    void End() {
        record_.Seconds = (emscripten_get_now() - started_) / 1000;
        run_.BoardEnded(record_, std::nullopt);
    }

    TResolvedConnection connection_;
    TProductionRun run_;
    TRunStep step_;
    TRunRecord record_;
    double started_ = 0;
};

// {ok: true, run} for a run of the configuration file's image on the choice avrdude resolved to
// (`resolution` its output for ResolveArguments), each board left `settle` ms before its write;
// {ok: false, message} for a choice it cannot take.
val ProductionRun(const val& choice, const std::string& resolution, const std::string& file,
                  double settle) {
    try {
        TPageRun run(ResolvedConnection(Connection(choice), resolution), ReadConfigImage(file),
                     settle);
        val outcome = Outcome(true, "message", "");
        outcome.set("run", val(std::move(run)));
        return outcome;
    } catch (const Exception& error) {
        return Outcome(false, "message", ShownErrorText(error.Message()));
    }
}

} // namespace

EMSCRIPTEN_BINDINGS(vardel_run) {
    emscripten::class_<TPageRun>("ProductionRun")
        .function("next", &TPageRun::Next)
        .function("session", &TPageRun::Session)
        .function("follow", &TPageRun::Follow)
        .function("backupKept", &TPageRun::BackupKept)
        .function("stopWaitsForTheWrite", &TPageRun::StopWaitsForTheWrite)
        .function("refused", &TPageRun::Refused)
        .function("ended", &TPageRun::Ended)
        .function("logLine", &TPageRun::LogLine)
        .function("acknowledge", &TPageRun::Acknowledge)
        .function("stop", &TPageRun::Stop)
        .function("view", &TPageRun::View);
    emscripten::function("productionRun", &ProductionRun);
    emscripten::constant("portPoll", static_cast<double>(kPortPoll.count()));
    emscripten::constant("settleTime", static_cast<double>(TProductionSettings{}.Settle.count()));
}

} // namespace vardel::web
