// What the page's board section calls of the core: the same pieces vardel-eep write and read use
// (avrdude's resolution of the programmer and the part, and the session that decides at avrdude's
// terminal, reads the whole EEPROM, has the backup kept before the write and checks what the board
// then holds), so that a write from the page is the command line's write; and the Board dialog's
// model that the desktop's dialog draws too, which the section only draws.
#include "PageControls.h"
#include "ShownImage.h"
#include "board/AvrdudeCommand.h"
#include "board/AvrdudeResolution.h"
#include "board/BackupName.h"
#include "board/BoardDialogModel.h"
#include "board/BoardError.h"
#include "board/BoardSession.h"
#include "config/HexReader.h"
#include "config/ImagePreview.h"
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
    TPageSession(TResolvedConnection connection, const TRunRequest& request)
        : session_(std::move(connection), request.Task, request.Trust, THost::Browser) {}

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
    [[nodiscard]] bool Answered() const { return session_.Answered(); }
    [[nodiscard]] const TBoardSession& Session() const { return session_; }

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

    // What the session did, from avrdude's end; throws EBoardError for a failure.
    TBoardOutcome Ended(const val& end) { return session_.Ended(EndOf(end)); }

    // The failure of a session whose port went away before avrdude ended well (the board
    // unplugged), with `error` the browser's words for it.
    [[nodiscard]] EBoardFailure LostPort(const std::string& error) const {
        std::string message = "the chosen port was lost during the session (unplugged?): " + error;
        TBoardLeft left = TBoardLeft::Untouched;
        if (session_.Writes() && session_.Stage() == TSessionStage::Writing) {
            message += "; the board on " + std::string(kChosenPort) +
                       " may hold part of the write; what it held before is in the backup " +
                       session_.BackupPath();
            left = TBoardLeft::MayHoldPart;
        } else if (session_.Writes()) {
            message += "; nothing was written to the board on " + std::string(kChosenPort);
        }
        return {message, left, session_.BackupPath()};
    }

private:
    TBoardSession session_;
};

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

TBoardAction ActionOf(const std::string& name) {
    if (name == "write") {
        return TBoardAction::Write;
    }
    return name == "putBack" ? TBoardAction::PutBack : TBoardAction::Read;
}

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
    return "none";
}

val QuestionOf(const TDialogQuestion& question) {
    val shown = val::object();
    shown.set("text", question.Text);
    shown.set("yes", question.Yes);
    shown.set("no", question.No);
    return shown;
}

// The board section's behaviour: the desktop's Board dialog model, with the page's words. The
// page passes on the user's actions and what its sessions tell, with performance.now() for the
// time, and draws view() after each; a run the model starts is a session for the page to run.
class TPageDialog {
public:
    // What Write would put in, from the form's controls as they are now (their values are not
    // clamped nor marked).
    void SetForm(const val& form) {
        TPageControls controls(form);
        TStringList lines;
        const TImagePreview preview = PreviewImage(controls.Bind(lines));
        model_.SetImage(preview.Image, preview.Refusal);
    }
    // The configuration file the form's button made (its clamps and marks on the form), for the
    // write that follows.
    void SetFile(const std::string& file) { model_.SetImage(ReadConfigImage(file)); }
    void SetReady(bool ready, const std::string& why) { model_.SetReady(ready, why); }

    // Starts the action (write, read, putBack); false when it cannot start now. The run then
    // waits for session() to make its session, or refused() to end it.
    bool Start(const std::string& action, double now) {
        request_ = model_.Start(ActionOf(action), kChosenPort, Milliseconds(now));
        return request_.has_value();
    }
    // The answer to view().question; for Yes, true: the run it asked about starts, as Start's.
    bool Answer(bool yes, double now) {
        request_ = model_.Answer(yes, Milliseconds(now));
        return request_.has_value();
    }
    // The started run's session on the choice avrdude resolved to (`resolution` its output for
    // ResolveArguments), or null for a choice that cannot run it: the run then ended, its failure
    // in view().
    val Session(const val& choice, const std::string& resolution) {
        const std::optional<TRunRequest> request = std::exchange(request_, std::nullopt);
        if (!request) {
            return val::null();
        }
        try {
            return val(TPageSession(ResolvedConnection(Connection(choice), resolution), *request));
        } catch (const EBoardError& failure) {
            model_.Failed(failure, LocalNow());
        } catch (const Exception& error) {
            model_.Failed(EBoardError(error.Message()), LocalNow());
        }
        return val::null();
    }
    // True when the page is to stop its session now.
    bool Stop() { return model_.Stop(); }
    // Where the session is, after each feed; `waited`: the board has not answered for long.
    void Follow(const TPageSession& session, bool waited, double now) {
        model_.Progress(session.Session().Stage(), session.Session().Messages().Progress(),
                        Milliseconds(now));
        if (waited && !session.Answered()) {
            model_.Waiting(Milliseconds(now));
        }
    }
    void BackupKept(const std::string& name) { model_.BackupKept(name); }
    void StopWaitsForTheWrite() { model_.StopWaitsForTheWrite(); }
    // A run that ended before its session could (no port chosen, the storage full): nothing
    // was written, for `why`.
    void Refused(const std::string& why) {
        request_.reset();
        model_.Failed(EBoardError(why), LocalNow());
    }
    // avrdude's end; `lost`: the browser's words for a port that went away (else empty).
    void Ended(TPageSession& session, const val& end, const std::string& lost, double now) {
        // What the session had reached when the port went away, before its end is taken.
        const std::optional<EBoardFailure> lostPort =
            lost.empty() ? std::nullopt : std::optional(session.LostPort(lost));
        try {
            const TBoardOutcome outcome = session.Ended(end);
            if (!lostPort) {
                model_.Succeeded(outcome, Milliseconds(now), LocalNow());
                return;
            }
        } catch (const EBoardError& failure) {
            if (!lostPort) {
                model_.Failed(failure, LocalNow());
                return;
            }
        }
        model_.Failed(*lostPort, LocalNow());
    }

    // {preview, headline, result, details, changes, progress: {step, done, count} or null,
    // status, question: {text, yes, no} or null, notReady, running, choicesEditable, canWrite,
    // canRead, canStop, canPutBack}.
    [[nodiscard]] val View() const {
        const TBoardDialogView& view = model_.View();
        val shown = val::object();
        shown.set("preview", view.Preview);
        shown.set("headline", view.Headline);
        shown.set("result", std::string(ResultName(view.Result)));
        shown.set("details", view.Details);
        shown.set("changes", Strings(view.Changes));
        val progress = val::null();
        if (view.Progress) {
            progress = val::object();
            progress.set("step", view.Progress->Step);
            progress.set("done", view.Progress->Done ? val(*view.Progress->Done) : val::null());
            progress.set("count", view.Progress->Count);
        }
        shown.set("progress", progress);
        shown.set("status", view.Status);
        shown.set("question", view.Question ? QuestionOf(*view.Question) : val::null());
        shown.set("notReady", view.NotReady);
        shown.set("running", view.Running);
        shown.set("choicesEditable", view.ChoicesEditable);
        shown.set("canWrite", view.CanWrite);
        shown.set("canRead", view.CanRead);
        shown.set("canStop", view.CanStop);
        shown.set("canPutBack", view.CanPutBack);
        return shown;
    }

private:
    TBoardDialogModel model_{TFrontEnd::Page};
    std::optional<TRunRequest> request_;
};

} // namespace

EMSCRIPTEN_BINDINGS(vardel_board) {
    emscripten::class_<TPageSession>("BoardSession")
        .function("arguments", &TPageSession::Arguments)
        .function("add", &TPageSession::Add)
        .function("next", &TPageSession::Next)
        .function("backupKept", &TPageSession::BackupKept)
        .function("stop", &TPageSession::Stop)
        .function("stopWaitsForTheWrite", &TPageSession::StopWaitsForTheWrite)
        .function("answered", &TPageSession::Answered)
        .function("backupName", &TPageSession::BackupName);
    emscripten::class_<TPageDialog>("BoardDialog")
        .constructor<>()
        .function("setForm", &TPageDialog::SetForm)
        .function("setFile", &TPageDialog::SetFile)
        .function("setReady", &TPageDialog::SetReady)
        .function("start", &TPageDialog::Start)
        .function("answer", &TPageDialog::Answer)
        .function("session", &TPageDialog::Session)
        .function("stop", &TPageDialog::Stop)
        .function("follow", &TPageDialog::Follow)
        .function("backupKept", &TPageDialog::BackupKept)
        .function("stopWaitsForTheWrite", &TPageDialog::StopWaitsForTheWrite)
        .function("refused", &TPageDialog::Refused)
        .function("ended", &TPageDialog::Ended)
        .function("view", &TPageDialog::View);
    emscripten::function("resolveArguments", &ResolveArguments);
    emscripten::constant("backupNameAttempts", kNameAttempts);
    emscripten::constant("waitNotice", static_cast<double>(milliseconds(kWaitNotice).count()));
}

} // namespace vardel::web
