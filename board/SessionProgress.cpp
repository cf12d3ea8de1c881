#include "SessionProgress.h"

#include "AvrdudeCommand.h"

#include <cmath>
#include <utility>

namespace vardel {

TSessionProgress::TSessionProgress(std::string port, bool writes, std::chrono::milliseconds started)
    : port_(std::move(port))
    , writes_(writes)
    , started_(started) {}

void TSessionProgress::Advance(TSessionStage stage, double done) {
    if (stage != stage_) {
        waiting_ = false;
    }
    stage_ = stage;
    done_ = done;
}

TRunProgress TSessionProgress::Shown(std::chrono::milliseconds now) const {
    const std::string elapsed =
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now - started_).count()) +
        " s";
    TRunProgress progress;
    switch (stage_) {
    case TSessionStage::Connecting:
        progress.Step = "Waiting for the board on " + port_ + " to answer";
        progress.Count = waiting_ ? elapsed + ", giving up after " +
                                        std::to_string(kAnswerTimeout.count()) + " s"
                                  : elapsed;
        break;
    case TSessionStage::Deciding:
        progress.Step = "Asking which boot loader answers";
        progress.Count = elapsed;
        break;
    case TSessionStage::ReadingFirst:
        progress.Step = writes_ ? "Reading the EEPROM for the backup" : "Reading the EEPROM";
        progress.Done = done_;
        break;
    case TSessionStage::SavingBackup:
        progress.Step = "Saving the backup";
        progress.Count = elapsed;
        break;
    case TSessionStage::Writing:
    case TSessionStage::Done:
        progress.Step =
            writes_ ? "Writing, verifying and reading the EEPROM back" : "Ending the session";
        progress.Done = writes_ ? std::optional(done_) : std::nullopt;
        break;
    }
    if (progress.Done) {
        progress.Count = std::to_string(std::lround(*progress.Done * 100)) + "%";
    }
    return progress;
}

std::string StoppingStep(bool waits) {
    return waits ? "Stopping once the write, which has begun, has ended and been checked"
                 : "Stopping: nothing is written";
}

} // namespace vardel
