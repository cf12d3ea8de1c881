// What the page's "Restore a backup" part calls of the core: the desktop's restore model over the
// backups the page holds (those kept in the browser's storage and the files the user added),
// whose runs are the board section's page sessions.
#include "ModelRun.h"
#include "PageSession.h"
#include "RunView.h"
#include "board/BackupList.h"
#include "board/RestoreModel.h"

#include <emscripten/bind.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vardel::web {
namespace {

using emscripten::val;

// The restore's behaviour. The page passes on the user's actions and what its sessions tell, with
// performance.now() for the time, and draws view() after each; a run the model starts is a
// session for the page to run.
class TPageRestore {
public:
    // `read(path)` gives a listed backup's text anew, or null when the page holds it no more.
    explicit TPageRestore(val read)
        : model_(TFrontEnd::Page, [read = std::move(read)](const std::string& path) {
            const val text = read(path);
            if (!text.isString()) {
                throw std::runtime_error("this page holds it no more");
            }
            return text.as<std::string>();
        }) {}

    // The backups the page holds, each {name: its file's name, path: as the messages name it,
    // text}, which the list names `folder` when there are none. Returns the names of those not
    // named as a backup is, which are left out: a backup's name says its part and its time.
    val SetBackups(const val& backups, const std::string& folder) {
        std::vector<TBackupEntry> entries;
        std::vector<std::string> unnamed;
        const auto count = backups["length"].as<unsigned>();
        for (unsigned i = 0; i < count; ++i) {
            const val backup = backups[i];
            const auto name = backup["name"].as<std::string>();
            if (auto entry = DescribeBackup(name, backup["path"].as<std::string>(),
                                            backup["text"].as<std::string>())) {
                entries.push_back(std::move(*entry));
            } else {
                unnamed.push_back(name);
            }
        }
        model_.SetBackups(std::move(entries), folder);
        return Strings(unnamed);
    }
    // Whether a run can start at all (a part chosen; else why not) and the part chosen.
    void SetConnection(bool ready, const std::string& part, const std::string& why) {
        model_.SetConnection(ready, part, kChosenPort, why);
    }
    // The backup at `row` of view().backups, or none (null).
    void Choose(const val& row) {
        model_.Choose(row.isNumber() ? std::optional<std::size_t>(row.as<unsigned>())
                                     : std::nullopt);
    }

    // Each starts its run, or false when it cannot now: the run then waits for session() to make
    // its session, or refused() to end it. Restore every address (`whole`) asks first: its run
    // starts with the answer Yes.
    bool Read(double now) { return Started(model_.Read(Milliseconds(now))); }
    bool Restore(bool whole, double now) {
        return Started(model_.Restore(whole, Milliseconds(now)));
    }
    bool Answer(bool yes, double now) { return Started(model_.Answer(yes, Milliseconds(now))); }

    // The started run's session on the choice avrdude resolved to, or null for a choice that
    // cannot run it: the run then ended, its failure in view().
    val Session(const val& choice, const std::string& resolution) {
        const std::optional<TRunRequest> request = std::exchange(request_, std::nullopt);
        return request ? SessionFor(model_, *request, choice, resolution) : val::null();
    }
    // True when the page is to stop its session now.
    bool Stop() { return model_.Stop(); }
    void Follow(const TPageSession& session, bool waited, double now) {
        FollowInto(model_, session, waited, now);
    }
    // The backup of what the board held before the restore: the list shows it once the page
    // lists its backups anew, after the run.
    void BackupKept(const std::string& /*name*/) {}
    void StopWaitsForTheWrite() { model_.StopWaitsForTheWrite(); }
    // A run that ended before its session could: nothing was done, for `why`.
    void Refused(const std::string& why) {
        request_.reset();
        model_.Failed(EBoardError(why), LocalNow());
    }
    void Ended(TPageSession& session, const val& end, const std::string& lost, double now) {
        EndInto(model_, session, end, lost, now);
    }

    // {backups, backupFiles (each row's path), chosen (a row or null), preview, changes, headline,
    // result, details, progress: {step, done, count} or null, status, question: {text, yes, no} or
    // null, running, canChoose, canRead, canRestore, canRestoreWhole, canStop}.
    [[nodiscard]] val View() const {
        const TRestoreView& view = model_.View();
        val shown = val::object();
        shown.set("backups", Strings(view.Backups));
        shown.set("backupFiles", Strings(view.BackupFiles));
        shown.set("chosen", view.Chosen ? val(static_cast<unsigned>(*view.Chosen)) : val::null());
        shown.set("preview", view.Preview);
        shown.set("changes", Strings(view.Changes));
        shown.set("headline", view.Headline);
        shown.set("result", std::string(ResultName(view.Result)));
        shown.set("details", view.Details);
        shown.set("progress", ProgressOf(view.Progress));
        shown.set("status", view.Status);
        shown.set("question", QuestionOf(view.Question));
        shown.set("running", view.Running);
        shown.set("canChoose", view.CanChoose);
        shown.set("canRead", view.CanRead);
        shown.set("canRestore", view.CanRestore);
        shown.set("canRestoreWhole", view.CanRestoreWhole);
        shown.set("canStop", view.CanStop);
        return shown;
    }

private:
    bool Started(std::optional<TRunRequest> request) {
        request_ = std::move(request);
        return request_.has_value();
    }

    TRestoreModel model_;
    std::optional<TRunRequest> request_;
};

} // namespace

EMSCRIPTEN_BINDINGS(vardel_restore) {
    emscripten::class_<TPageRestore>("Restore")
        .constructor<val>()
        .function("setBackups", &TPageRestore::SetBackups)
        .function("setConnection", &TPageRestore::SetConnection)
        .function("choose", &TPageRestore::Choose)
        .function("read", &TPageRestore::Read)
        .function("restore", &TPageRestore::Restore)
        .function("answer", &TPageRestore::Answer)
        .function("session", &TPageRestore::Session)
        .function("stop", &TPageRestore::Stop)
        .function("follow", &TPageRestore::Follow)
        .function("backupKept", &TPageRestore::BackupKept)
        .function("stopWaitsForTheWrite", &TPageRestore::StopWaitsForTheWrite)
        .function("refused", &TPageRestore::Refused)
        .function("ended", &TPageRestore::Ended)
        .function("view", &TPageRestore::View);
}

} // namespace vardel::web
