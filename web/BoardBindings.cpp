// What the page's board section calls of the core: the Board dialog's model that the desktop's
// dialog draws too, which the section only draws, over the same sessions vardel-eep write and
// read run (PageSession.h), so that a write from the page is the command line's write.
#include "ModelRun.h"
#include "PageControls.h"
#include "PageSession.h"
#include "RunView.h"
#include "config/HexReader.h"
#include "config/ImagePreview.h"

#include <ctime>
#include <emscripten/bind.h>
#include <optional>
#include <utility>

namespace vardel::web {
namespace {

using emscripten::val;

TBoardAction ActionOf(const std::string& name) {
    if (name == "write") {
        return TBoardAction::Write;
    }
    return name == "putBack" ? TBoardAction::PutBack : TBoardAction::Read;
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
        return request ? SessionFor(model_, *request, choice, resolution) : val::null();
    }
    // True when the page is to stop its session now.
    bool Stop() { return model_.Stop(); }
    // Where the session is, after each feed; `waited`: the board has not answered for long.
    void Follow(const TPageSession& session, bool waited, double now) {
        FollowInto(model_, session, waited, now);
    }
    void BackupKept(const std::string& name) { model_.BackupKept(name); }
    void StopWaitsForTheWrite() { model_.StopWaitsForTheWrite(); }
    // A run that never reached the board: no port was chosen.
    void Abandon() {
        request_.reset();
        model_.Abandon();
    }
    // A run that ended before its session could (no port chosen, the storage full): nothing
    // was written, for `why`.
    void Refused(const std::string& why) {
        request_.reset();
        model_.Failed(EBoardError(why), LocalNow());
    }
    // avrdude's end; `lost`: the browser's words for a port that went away (else empty).
    void Ended(TPageSession& session, const val& end, const std::string& lost, double now) {
        EndInto(model_, session, end, lost, now);
    }
    // Another run has the board (its status), or none (empty): no run starts here meanwhile.
    void SetOtherRun(const std::string& status) { model_.SetOtherRun(status); }

    // {preview, headline, result, details, changes, progress: {step, done, count} or null,
    // status, question: {text, yes, no} or null, notReady, otherRun, running, choicesEditable,
    // canWrite, canRead, canStop, canPutBack}.
    [[nodiscard]] val View() const {
        const TBoardDialogView& view = model_.View();
        val shown = val::object();
        shown.set("preview", view.Preview);
        shown.set("headline", view.Headline);
        shown.set("result", std::string(ResultName(view.Result)));
        shown.set("details", view.Details);
        shown.set("changes", Strings(view.Changes));
        shown.set("progress", ProgressOf(view.Progress));
        shown.set("status", view.Status);
        shown.set("question", QuestionOf(view.Question));
        shown.set("notReady", view.NotReady);
        shown.set("otherRun", view.OtherRun);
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
    emscripten::class_<TPageDialog>("BoardDialog")
        .constructor<>()
        .function("setForm", &TPageDialog::SetForm)
        .function("setFile", &TPageDialog::SetFile)
        .function("setReady", &TPageDialog::SetReady)
        .function("setOtherRun", &TPageDialog::SetOtherRun)
        .function("start", &TPageDialog::Start)
        .function("answer", &TPageDialog::Answer)
        .function("session", &TPageDialog::Session)
        .function("stop", &TPageDialog::Stop)
        .function("follow", &TPageDialog::Follow)
        .function("backupKept", &TPageDialog::BackupKept)
        .function("stopWaitsForTheWrite", &TPageDialog::StopWaitsForTheWrite)
        .function("refused", &TPageDialog::Refused)
        .function("abandon", &TPageDialog::Abandon)
        .function("ended", &TPageDialog::Ended)
        .function("view", &TPageDialog::View);
}

} // namespace vardel::web
