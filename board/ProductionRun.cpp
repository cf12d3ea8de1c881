#include "ProductionRun.h"

#include <utility>

namespace vardel {
namespace {

constexpr std::size_t kRecentBoards = 10;

} // namespace

TProductionRun::TProductionRun(TProductionSettings settings, std::vector<TBoardRow> rows,
                               bool repeat)
    : settings_(std::move(settings))
    , rows_(std::move(rows))
    , repeat_(repeat) {
    Show();
}

TRunStep TProductionRun::Next(std::chrono::milliseconds now, bool portPresent) {
    if (view_.Phase != TRunPhase::Ended && view_.Phase != TRunPhase::Writing && stopAsked_) {
        EndWith(TRunEnd::Stopped);
    }
    switch (view_.Phase) {
    case TRunPhase::Ended:
        return {TRunStep::TKind::End};
    case TRunPhase::WaitingForBoard:
        if (settings_.Arming != TArming::Port) {
            if (armed_) {
                return StartWrite();
            }
            if (SignatureDue(now)) {
                return {TRunStep::TKind::AskSignature};
            }
            break;
        }
        if (portPresent) {
            view_.Phase = TRunPhase::Settling;
            settleFrom_ = now;
            refusedAt_.reset();
            openable_ = false;
            Show();
        }
        break;
    case TRunPhase::Settling:
        if (!portPresent) {
            view_.Phase = TRunPhase::WaitingForBoard;
            Show();
            break;
        }
        if (now - settleFrom_ < settings_.Settle) {
            break;
        }
        // A port refused for now is tried again for as long as the settle time once more; then
        // avrdude's own failure says what holds it.
        if (!openable_ && now - settleFrom_ < 2 * settings_.Settle) {
            if (!refusedAt_ || now - *refusedAt_ >= kPortPoll) {
                return {TRunStep::TKind::Probe};
            }
            break;
        }
        return StartWrite();
    case TRunPhase::WaitingForUnplug:
        if (settings_.Arming == TArming::Signature) {
            if (SignatureDue(now)) {
                return {TRunStep::TKind::AskSignature};
            }
            break;
        }
        if (!portPresent) {
            view_.Phase = TRunPhase::WaitingForBoard;
            Show();
        }
        break;
    case TRunPhase::Writing:
    case TRunPhase::WaitingForAcknowledge:
        break;
    }
    return {TRunStep::TKind::Wait};
}

void TProductionRun::Probed(bool refusedForNow, std::chrono::milliseconds now) {
    openable_ = !refusedForNow;
    refusedAt_ = now;
}

void TProductionRun::Arm() {
    if (view_.CanArm) {
        armed_ = true;
        Show();
    }
}

void TProductionRun::ChipAnswered(const TChipAnswer& answer, std::chrono::milliseconds now) {
    answeredAt_ = now;
    chipNote_ = answer.Message;
    if (view_.Phase == TRunPhase::WaitingForBoard && answer.Presence == TChipPresence::Part) {
        armed_ = true;
    } else if (view_.Phase == TRunPhase::WaitingForUnplug &&
               answer.Presence == TChipPresence::None) {
        view_.Phase = TRunPhase::WaitingForBoard;
    }
    Show();
}

void TProductionRun::BoardEnded(const TRunRecord& record,
                                const std::optional<std::string>& logFailure) {
    view_.Recent.insert(view_.Recent.begin(), record);
    if (view_.Recent.size() > kRecentBoards) {
        view_.Recent.pop_back();
    }
    switch (record.Result) {
    case TBoardResult::Written:
        ++view_.Written;
        if (!repeat_) {
            ++row_;
        }
        break;
    case TBoardResult::Refused:
    case TBoardResult::Failed:
        ++view_.Failed;
        break;
    case TBoardResult::Stopped:
        ++stopped_;
        break;
    }
    view_.Phase = settings_.Arming == TArming::Operator ? TRunPhase::WaitingForBoard
                                                        : TRunPhase::WaitingForUnplug;
    if (logFailure) {
        view_.EndMessage = "the run's log cannot be written (" + *logFailure +
                           "), so the run ends before the next board";
        EndWith(TRunEnd::LogFailed);
    } else if (stopAsked_ || record.Result == TBoardResult::Stopped) {
        EndWith(TRunEnd::Stopped);
    } else if (record.Result != TBoardResult::Written) {
        if (settings_.CanAcknowledge) {
            view_.Phase = TRunPhase::WaitingForAcknowledge;
        } else {
            EndWith(TRunEnd::Failed);
        }
    } else if ((settings_.Count && view_.Written >= *settings_.Count) ||
               (!repeat_ && row_ >= rows_.size())) {
        EndWith(TRunEnd::Done);
    }
    Show();
}

void TProductionRun::Acknowledge() {
    if (view_.Phase == TRunPhase::WaitingForAcknowledge) {
        view_.Phase = settings_.Arming == TArming::Operator ? TRunPhase::WaitingForBoard
                                                            : TRunPhase::WaitingForUnplug;
        Show();
    }
}

void TProductionRun::Stop() {
    stopAsked_ = true;
    if (view_.Phase != TRunPhase::Writing && view_.Phase != TRunPhase::Ended) {
        EndWith(TRunEnd::Stopped);
        Show();
    }
}

int TProductionRun::ExitCode() const {
    if (!view_.End) {
        return 1;
    }
    switch (*view_.End) {
    case TRunEnd::Done:
        return 0;
    case TRunEnd::Stopped:
        return view_.Recent.empty() || view_.Recent.front().Result == TBoardResult::Written ? 0 : 1;
    case TRunEnd::Failed:
    case TRunEnd::LogFailed:
        break;
    }
    return 1;
}

std::string TProductionRun::Summary() const {
    const auto boards = [](int n) {
        return std::to_string(n) + (n == 1 ? " board" : " boards");
    };
    std::string summary =
        boards(view_.Written) + " written, " + std::to_string(view_.Failed) + " failed";
    if (stopped_ > 0) {
        summary += ", " + std::to_string(stopped_) + " stopped";
    }
    if (!repeat_ && row_ < rows_.size()) {
        summary += ", " + std::to_string(rows_.size() - row_) + " rows left (the next is row " +
                   std::to_string(rows_[row_].Row) + ")";
    }
    return summary + "; log: " + settings_.Log;
}

TRunStep TProductionRun::StartWrite() {
    armed_ = false;
    chipNote_.clear();
    view_.Phase = TRunPhase::Writing;
    Show();
    return {TRunStep::TKind::Write, NextSequence(), rows_.at(row_).Image};
}

bool TProductionRun::SignatureDue(std::chrono::milliseconds now) const {
    return settings_.Arming == TArming::Signature &&
           (!answeredAt_ || now - *answeredAt_ >= kSignaturePoll);
}

void TProductionRun::EndWith(TRunEnd end) {
    view_.Phase = TRunPhase::Ended;
    view_.End = end;
}

void TProductionRun::Show() {
    const std::string board = "board " + std::to_string(NextSequence());
    const std::string last =
        view_.Recent.empty() ? board : "board " + std::to_string(view_.Recent.front().Sequence);
    const bool signature = settings_.Arming == TArming::Signature;
    const std::string note = chipNote_.empty() ? std::string() : ": " + chipNote_;
    const char* takeOff = settings_.Arming == TArming::Port ? "unplug it"
                          : signature                       ? "take it off the programmer"
                                                            : "take it off";
    switch (view_.Phase) {
    case TRunPhase::WaitingForBoard:
        view_.Status = "Waiting for " + board + " on " + settings_.Port + note;
        break;
    case TRunPhase::Settling:
        view_.Status = "A board has come on " + settings_.Port + "; letting it settle";
        break;
    case TRunPhase::Writing:
        view_.Status = "Writing " + board + " on " + settings_.Port;
        break;
    case TRunPhase::WaitingForUnplug:
        view_.Status =
            (signature ? "Take " + last + " off the programmer" : "Unplug " + last) + note;
        break;
    case TRunPhase::WaitingForAcknowledge:
        view_.Status =
            last + " failed: " + takeOff + " and go on with the next board, or end the run";
        break;
    case TRunPhase::Ended:
        view_.Status = "The run has ended: " + Summary();
        break;
    }
    view_.CanStop = view_.Phase != TRunPhase::Ended;
    view_.CanAcknowledge = view_.Phase == TRunPhase::WaitingForAcknowledge;
    view_.CanArm = settings_.Arming == TArming::Operator &&
                   view_.Phase == TRunPhase::WaitingForBoard && !armed_;
}

} // namespace vardel
