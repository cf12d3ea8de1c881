#pragma once

// What a model that draws a run (the board section's, the restore's) is told of its page
// session, the same for each: the session made for its run, where the session is, and its end.
#include "PageSession.h"
#include "board/AvrdudeResolution.h"
#include "board/BoardError.h"
#include "platform/Exceptions.h"

#include <emscripten/val.h>
#include <optional>
#include <string>

namespace vardel::web {

// The session for `request` on the choice avrdude resolved to (`resolution` its output for
// ResolveArguments), or null for a choice that cannot run it: the model is then told its failure.
template <typename TModel>
emscripten::val SessionFor(TModel& model, const TRunRequest& request, const emscripten::val& choice,
                           const std::string& resolution) {
    try {
        return emscripten::val(
            TPageSession(ResolvedConnection(Connection(choice), resolution), request));
    } catch (const EBoardError& failure) {
        model.Failed(failure, LocalNow());
    } catch (const Exception& error) {
        model.Failed(EBoardError(error.Message()), LocalNow());
    }
    return emscripten::val::null();
}

// Where the session is, after each feed; `waited`: the board has not answered for long.
template <typename TModel>
void FollowInto(TModel& model, const TPageSession& session, bool waited, double now) {
    model.Progress(session.Session().Stage(), session.Session().Messages().Progress(),
                   Milliseconds(now));
    if (waited && !session.Answered()) {
        model.Waiting(Milliseconds(now));
    }
}

// avrdude's end; `lost`: the browser's words for a port that went away (else empty).
template <typename TModel>
void EndInto(TModel& model, TPageSession& session, const emscripten::val& end,
             const std::string& lost, double now) {
    // What the session had reached when the port went away, before its end is taken.
    const std::optional<EBoardFailure> lostPort =
        lost.empty() ? std::nullopt : std::optional(session.LostPort(lost));
    try {
        const TBoardOutcome outcome = session.Ended(end);
        if (!lostPort) {
            model.Succeeded(outcome, Milliseconds(now), LocalNow());
            return;
        }
    } catch (const EBoardError& failure) {
        if (!lostPort) {
            model.Failed(failure, LocalNow());
            return;
        }
    }
    model.Failed(*lostPort, LocalNow());
}

} // namespace vardel::web
