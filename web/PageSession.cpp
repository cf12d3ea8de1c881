// The page's sessions with the board: the core's board session, driven by the page's avrdude.
#include "PageSession.h"

#include "ShownImage.h"
#include "board/AvrdudeCommand.h"
#include "platform/ApplicationText.h"

#include <emscripten/bind.h>
#include <optional>

namespace vardel::web {

using emscripten::val;
using std::chrono::milliseconds;

TBoardConnection Connection(const val& choice) {
    TBoardConnection connection{choice["programmer"].as<std::string>(), kChosenPort,
                                choice["part"].as<std::string>(), std::nullopt};
    // The baud is optional: null or undefined leaves it as nullopt, while 57600 is passed on as
    // that number.
    if (const val baud = choice["baud"]; !baud.isNull() && !baud.isUndefined()) {
        connection.Baud = baud.as<std::int32_t>();
    }
    return connection;
}

val Strings(const std::vector<std::string>& words) {
    val array = val::array();
    for (const auto& word : words) {
        array.call<void>("push", word);
    }
    return array;
}

// The cast drops the fraction of a millisecond, so 16.7 becomes 16.
milliseconds Milliseconds(double value) {
    return milliseconds(static_cast<std::int64_t>(value));
}

namespace {

// {ok: true, arguments}: avrdude's arguments that show what the choice's programmer and part
// resolve to, touching no port; or {ok: false, message} for a choice it cannot take.
val ResolveArguments(const val& choice) {
    // Connection() runs inside the try too, so an Exception from either call becomes an outcome
    // with a message instead of reaching the page as a throw.
    try {
        val outcome = Outcome(true, "message", "");
        outcome.set("arguments", Strings(AvrdudeResolveArguments(Connection(choice))));
        return outcome;
    } catch (const Exception& error) {
        return Outcome(false, "message", ShownErrorText(error.Message()));
    }
}

} // namespace

// There is no default label: End leaves the switch for the last return, which also gives "end" for
// a value outside the enumerators.
const char* StepName(TSessionStep::TKind kind) {
    switch (kind) {
    case TSessionStep::TKind::Send:
        return "send";
    case TSessionStep::TKind::KeepBackup:
        return "keepBackup";
    case TSessionStep::TKind::FillImage:
        return "fillImage";
    case TSessionStep::TKind::End:
        break;
    }
    return "end";
}

// Only the field that belongs to the kind is read: code for "exited", text for "crashed". {kind:
// "exited", code: 1} gives Exited with 1 and an empty text; a kind that is neither of these counts
// as Ended.
TAvrdudeEnd EndOf(const val& end) {
    const auto kind = end["kind"].as<std::string>();
    if (kind == "exited") {
        return {TAvrdudeEnd::TKind::Exited, end["code"].as<int>(), {}};
    }
    if (kind == "crashed") {
        return {TAvrdudeEnd::TKind::Crashed, 0, end["text"].as<std::string>()};
    }
    return {TAvrdudeEnd::TKind::Ended, 0, {}};
}

// localtime_r fills the caller's own tm, not a shared buffer. The fields keep C's offsets: years
// from 1900, months from 0.
std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// No constructor is bound, so the page cannot make a session itself: it gets one from the
// session() call of a dialog, restore or production run. Ended and LostPort are not bound either;
// the page hands the session back to that object's ended().
EMSCRIPTEN_BINDINGS(vardel_session) {
    emscripten::class_<TPageSession>("BoardSession")
        .function("arguments", &TPageSession::Arguments)
        .function("add", &TPageSession::Add)
        .function("next", &TPageSession::Next)
        .function("backupKept", &TPageSession::BackupKept)
        .function("stop", &TPageSession::Stop)
        .function("stopWaitsForTheWrite", &TPageSession::StopWaitsForTheWrite)
        .function("answered", &TPageSession::Answered)
        .function("backupName", &TPageSession::BackupName);
    emscripten::function("resolveArguments", &ResolveArguments);
    emscripten::constant("backupNameAttempts", kNameAttempts);
    // count() is a 64-bit integer, so the cast gives the page an ordinary number of milliseconds.
    emscripten::constant("waitNotice", static_cast<double>(milliseconds(kWaitNotice).count()));
}

} // namespace vardel::web
