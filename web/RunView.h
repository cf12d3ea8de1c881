#pragma once

// What the views of the board section and of the restore show alike, as the page's script reads
// it.
#include "board/BoardDialogModel.h"
#include "board/SessionProgress.h"

#include <emscripten/val.h>
#include <optional>

namespace vardel::web {

// "succeeded", "nothingDone", "mayHoldPart" or "none".
const char* ResultName(TRunResult result);
// {text, yes, no}, or null for none.
emscripten::val QuestionOf(const std::optional<TDialogQuestion>& question);
// {step, done (null when avrdude shows no fraction), count}, or null while no run goes on.
emscripten::val ProgressOf(const std::optional<TRunProgress>& progress);

} // namespace vardel::web
