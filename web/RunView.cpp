/*
 * Turns a run's result, question and progress into strings and new JavaScript objects for the
 * page, with null standing for an empty optional.
 */
#include "RunView.h"

#include <string>

namespace vardel::web {

using emscripten::val;

const char* ResultName(TRunResult result) {
    switch (result) {
    case TRunResult::None:
        break;
    case TRunResult::Succeeded:
        return "succeeded";
    case TRunResult::NothingDone:
        return "nothingDone";
    case TRunResult::MayHoldPart:
        return "mayHoldPart";
    }
    // Reached by None, and by a value outside the enum, so the page still gets a word.
    return "none";
}

val QuestionOf(const std::optional<TDialogQuestion>& question) {
    if (!question) {
        return val::null();
    }
    val shown = val::object();
    shown.set("text", question->Text);
    shown.set("yes", question->Yes);
    shown.set("no", question->No);
    return shown;
}

val ProgressOf(const std::optional<TRunProgress>& progress) {
    if (!progress) {
        return val::null();
    }
    val shown = val::object();
    shown.set("step", progress->Step);
    // The test is for presence, not value: a Done of 0 reaches the page as 0.
    shown.set("done", progress->Done ? val(*progress->Done) : val::null());
    shown.set("count", progress->Count);
    return shown;
}

} // namespace vardel::web
