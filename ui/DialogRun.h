#pragma once

#include "BoardRun.h"
#include "BoardText.h"
#include "board/BoardDialogModel.h"
#include "board/BoardError.h"
#include "platform/ApplicationText.h"

#include <QObject>
#include <QWidget>

#include <chrono>
#include <ctime>
#include <exception>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QProgressBar;

namespace vardel {

// What the dialogs that run a board session share: the clocks their models take, and a run's end
// told to their model (their questions are BoardText's Ask).

// The steady clock's time, for a run's seconds.
std::chrono::milliseconds SteadyNow();
// The time of day, for a run's headline.
std::tm LocalNow();

// Passes on to `model` the steps `run` tells of, each then drawn by `draw`, for as long as
// `receiver` lives.
template <class Model, class Draw>
void FollowTheSteps(const TBoardRun& run, QObject& receiver, Model& model, Draw draw) {
    QObject::connect(&run, &TBoardRun::Progress, &receiver, [&model, draw](int stage, double done) {
        model.Progress(static_cast<TSessionStage>(stage), done, SteadyNow());
        draw();
    });
    QObject::connect(&run, &TBoardRun::Waiting, &receiver, [&model, draw] {
        model.Waiting(SteadyNow());
        draw();
    });
    QObject::connect(&run, &TBoardRun::StopWaitsForTheWrite, &receiver, [&model, draw] {
        model.StopWaitsForTheWrite();
        draw();
    });
}

// Closing a dialog whose `model` may have a run going on: asks its question; true when the dialog
// is to close (no run, or kept running with the dialog closed). Yes stops the run through `stop`,
// and the dialog stays to show what the stop left the board with.
template <class Model, class Stop> bool MayClose(QWidget& dialog, const Model& model, Stop stop) {
    const std::optional<TDialogQuestion> question = model.CloseQuestion(false);
    if (question && Ask(dialog, *question)) {
        stop();
        return false;
    }
    return true;
}

// Leaving the program during `model`'s run: asks its question over `parent`; true when the
// program may end, the run then stopped and waited for (`run` reset).
template <class Model>
bool MayLeave(QWidget& parent, Model& model, std::unique_ptr<TBoardRun>& run) {
    const std::optional<TDialogQuestion> question = model.CloseQuestion(true);
    if (!question) {
        return true;
    }
    if (!Ask(parent, *question)) {
        return false;
    }
    model.Stop();
    run.reset(); // cancels the run and waits for its end
    return true;
}

// Draws a run's step and its bar; with no run, `step` says `idle` and the bar is empty and off.
void DrawRunProgress(const std::optional<TRunProgress>& progress, const std::string& idle,
                     QLabel& step, QProgressBar& bar);

// Tells `model` how the finished `run` ended: its outcome, or its failure.
template <class Model> void TellTheEnd(const TBoardRun& run, Model& model) {
    if (run.Outcome()) {
        model.Succeeded(*run.Outcome(), SteadyNow(), LocalNow());
        return;
    }
    try {
        std::rethrow_exception(run.Failure());
    } catch (const EBoardError& failure) {
        model.Failed(failure, LocalNow());
    } catch (...) {
        model.Failed(EBoardError(MessageToShow(std::current_exception()).value_or("")), LocalNow());
    }
}

} // namespace vardel
