#pragma once

#include "BoardRun.h"
#include "BoardText.h"
#include "board/BoardDialogModel.h"
#include "board/BoardError.h"
#include "platform/ApplicationText.h"

#include <QWidget>

#include <chrono>
#include <ctime>
#include <exception>

namespace vardel {

// What the dialogs that run a board session share: the clocks their models take, and a run's end
// told to their model (their questions are BoardText's Ask).

// The steady clock's time, for a run's seconds.
std::chrono::milliseconds SteadyNow();
// The time of day, for a run's headline.
std::tm LocalNow();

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
