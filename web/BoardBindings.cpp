// What the page's board section calls of the core: the same pieces vardel-eep write and read use
// (avrdude's resolution of the programmer and the part, and the session that decides at avrdude's
// terminal, reads the whole EEPROM, has the backup kept before the write and checks what the board
// then holds), so that a write from the page is the command line's write.
#include "ShownImage.h"
#include "board/AvrdudeCommand.h"
#include "board/AvrdudeResolution.h"
#include "board/BackupName.h"
#include "board/BoardError.h"
#include "board/BoardSession.h"
#include "config/HexReader.h"
#include "platform/ApplicationText.h"

#include <ctime>
#include <emscripten/bind.h>
#include <optional>
#include <utility>

namespace vardel::web {
namespace {

using emscripten::val;
using std::chrono::milliseconds;

// The port as messages name it: the page does not know the name of the port the user chose.
constexpr auto kChosenPort = "the chosen port";
// The port as a backup's name holds it.
constexpr auto kBackupPort = "port";

TBoardConnection Connection(const val& choice) {
    TBoardConnection connection{choice["programmer"].as<std::string>(), kChosenPort,
                                choice["part"].as<std::string>(), std::nullopt};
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

milliseconds Milliseconds(double value) {
    return milliseconds(static_cast<std::int64_t>(value));
}

// {ok: true, arguments}: avrdude's arguments that show what the choice's programmer and part
// resolve to, touching no port; or {ok: false, message} for a choice it cannot take.
val ResolveArguments(const val& choice) {
    try {
        val outcome = Outcome(true, "message", "");
        outcome.set("arguments", Strings(AvrdudeResolveArguments(Connection(choice))));
        return outcome;
    } catch (const Exception& error) {
        return Outcome(false, "message", ShownErrorText(error.Message()));
    }
}

const char* StageName(TSessionStage stage) {
    switch (stage) {
    case TSessionStage::Connecting:
        return "connecting";
    case TSessionStage::Deciding:
        return "deciding";
    case TSessionStage::ReadingFirst:
        return "readingFirst";
    case TSessionStage::SavingBackup:
        return "savingBackup";
    case TSessionStage::Writing:
        return "writing";
    case TSessionStage::Done:
        break;
    }
    return "done";
}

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

// avrdude's end as the page saw it: {kind: "exited", code}, {kind: "crashed", text} or
// {kind: "ended"} (by the page, as the session asked).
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

// One avrdude session with the board, as TBoardSession has it run: the page starts avrdude with
// arguments(), feeds in what it writes (add), does each step next() hands out at once, in order,
// and hands avrdude's end to ended().
class TPageSession {
public:
    TPageSession(TResolvedConnection connection, TBoardTask task, bool bootLoaderWritesEeprom)
        : session_(std::move(connection), std::move(task),
                   TBoardTrust{bootLoaderWritesEeprom, TFrontEnd::Page, std::nullopt},
                   THost::Browser) {}

    [[nodiscard]] val Arguments(const std::string& imageFile) const {
        return Strings(session_.Arguments(imageFile));
    }
    void Add(const std::string& errors, const std::string& output, double elapsed) {
        session_.Add(errors, output, Milliseconds(elapsed));
    }
    // {kind: "send" | "keepBackup" | "fillImage" | "end", text}, or null for none now.
    [[nodiscard]] val Next(double elapsed) {
        const auto step = session_.Next(Milliseconds(elapsed));
        if (!step) {
            return val::null();
        }
        val next = val::object();
        next.set("kind", std::string(StepName(step->Kind)));
        next.set("text", step->Text);
        return next;
    }
    void BackupKept(const std::string& name, double took) {
        session_.BackupKept(name, Milliseconds(took));
    }
    void Stop() { session_.Stop(); }
    [[nodiscard]] bool StopWaitsForTheWrite() const { return session_.StopWaitsForTheWrite(); }
    [[nodiscard]] bool Writes() const { return session_.Writes(); }
    [[nodiscard]] std::string Stage() const { return StageName(session_.Stage()); }
    [[nodiscard]] double Progress() const { return session_.Messages().Progress(); }
    [[nodiscard]] bool Answered() const { return session_.Answered(); }

    // The name of a backup of this session's part kept at the local time `time` ({year, month
    // from 1, day, hours, minutes, seconds}), for the `attempt`th try in that second: the name
    // vardel-eep gives its backups, with "port" for the port.
    [[nodiscard]] std::string BackupName(const val& time, int attempt) const {
        std::tm local{};
        local.tm_year = time["year"].as<int>() - 1900;
        local.tm_mon = time["month"].as<int>() - 1;
        local.tm_mday = time["day"].as<int>();
        local.tm_hour = time["hours"].as<int>();
        local.tm_min = time["minutes"].as<int>();
        local.tm_sec = time["seconds"].as<int>();
        return BackupFileName(local, session_.Connection().Part.Id, kBackupPort, attempt);
    }

    // What the session did, from avrdude's end: {ok: true, ...what the board holds, as the file
    // viewer shows an image}, or {ok: false, message}.
    [[nodiscard]] val Ended(const val& end) {
        try {
            return ShownImage(session_.Ended(EndOf(end)).Held);
        } catch (const Exception& error) {
            return Outcome(false, "message", ShownErrorText(error.Message()));
        }
    }

    // The message for a session whose port went away before avrdude ended well (the board
    // unplugged), with `error` the browser's words for it; called before ended().
    [[nodiscard]] std::string LostPort(const std::string& error) const {
        std::string message = "the chosen port was lost during the session (unplugged?): " + error;
        if (session_.Writes() && session_.Stage() == TSessionStage::Writing) {
            message += "; the board on " + std::string(kChosenPort) +
                       " may hold part of the write; what it held before is in the backup " +
                       session_.BackupPath();
        } else if (session_.Writes()) {
            message += "; nothing was written to the board on " + std::string(kChosenPort);
        }
        return ShownErrorText(message);
    }

private:
    TBoardSession session_;
};

// {ok: true, session} for a write of the configuration file's image, or (for an empty file) a
// read, with the connection avrdude resolved to in `resolution` (its output for
// ResolveArguments); the page deletes the session when done. {ok: false, message} for a
// programmer or part avrdude knows not or cannot take, or one that cannot do the task.
val BoardSession(const val& choice, const std::string& resolution, const std::string& file,
                 bool bootLoaderWritesEeprom) {
    try {
        TPageSession session(ResolvedConnection(Connection(choice), resolution),
                             file.empty() ? ReadTask() : WriteTask(ReadConfigImage(file)),
                             bootLoaderWritesEeprom);
        val outcome = Outcome(true, "message", "");
        outcome.set("session", val(std::move(session)));
        return outcome;
    } catch (const Exception& error) {
        return Outcome(false, "message", ShownErrorText(error.Message()));
    }
}

} // namespace

EMSCRIPTEN_BINDINGS(vardel_board) {
    emscripten::class_<TPageSession>("BoardSession")
        .function("arguments", &TPageSession::Arguments)
        .function("add", &TPageSession::Add)
        .function("next", &TPageSession::Next)
        .function("backupKept", &TPageSession::BackupKept)
        .function("stop", &TPageSession::Stop)
        .function("stopWaitsForTheWrite", &TPageSession::StopWaitsForTheWrite)
        .function("writes", &TPageSession::Writes)
        .function("stage", &TPageSession::Stage)
        .function("progress", &TPageSession::Progress)
        .function("answered", &TPageSession::Answered)
        .function("backupName", &TPageSession::BackupName)
        .function("ended", &TPageSession::Ended)
        .function("lostPort", &TPageSession::LostPort);
    emscripten::function("resolveArguments", &ResolveArguments);
    emscripten::function("boardSession", &BoardSession);
    emscripten::constant("answerTimeout",
                         static_cast<double>(milliseconds(kAnswerTimeout).count()));
    emscripten::constant("backupNameAttempts", kNameAttempts);
    emscripten::constant("waitNotice", static_cast<double>(milliseconds(kWaitNotice).count()));
    emscripten::constant("sessionTimeout",
                         static_cast<double>(milliseconds(kSessionTimeout).count()));
}

} // namespace vardel::web
