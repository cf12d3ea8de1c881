/*
 * Runs one board session on a worker thread and reports it to a window through posted messages, so
 * the two threads share little beyond the cancel flag. Both kinds of start go through Launch,
 * which gives the work a watch that turns its callbacks into heap events. The window takes each
 * event back with TakeBoardEvent. After the last one it calls Finish, or Stop to end a run early;
 * one of them must come before the next start.
 */
#include "BoardRun.h"

#include "platform/PathText.h"

namespace vardel::win32 {
namespace {

// The window takes the event over; one that cannot be posted (the window is gone) is deleted here.
// The analyzer cannot follow the event through the message queue, to the window that deletes it.
// NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks)
void Post(HWND target, TBoardEvent event) {
    auto posted = std::make_unique<TBoardEvent>(std::move(event));
    // Once posted, the window may delete the event before release runs, so nothing here may touch
    // the event itself after success.
    if (PostMessageW(target, kBoardEventMessage, 0, reinterpret_cast<LPARAM>(posted.get())) != 0) {
        static_cast<void>(posted.release());
    }
}
// NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)

TBoardEvent EventOf(TBoardEvent::TKind kind, std::string text = {}) {
    TBoardEvent event;
    event.Kind = kind;
    event.Text = std::move(text);
    return event;
}

// The run's watch: every event posted to the window, and Cancel's flag read.
class TPostingWatch final : public TBoardRunWatch {
public:
    TPostingWatch(HWND target, const std::atomic<bool>& cancelled)
        : target_(target)
        , cancelled_(cancelled) {}

    void Messages(std::string_view piece) override {
        Post(target_, EventOf(TBoardEvent::TKind::Messages, std::string(piece)));
    }
    // With stage Connecting, 0 then 0 then 0.5 posts twice: the repeated 0 is dropped.
    void Progress(TSessionStage stage, double done) override {
        // Each step once, and each step's bar as it moves: not every line of avrdude's.
        if (stage != lastStage_ || done != lastProgress_) {
            lastStage_ = stage;
            lastProgress_ = done;
            TBoardEvent progress = EventOf(TBoardEvent::TKind::Progress);
            progress.Stage = stage;
            progress.Progress = done;
            Post(target_, std::move(progress));
        }
    }
    void Waiting() override { Post(target_, EventOf(TBoardEvent::TKind::Waiting)); }
    void BackupKept(const std::filesystem::path& file) override {
        Post(target_, EventOf(TBoardEvent::TKind::BackupKept, PathText(file)));
    }
    bool Cancelled() override { return cancelled_; }
    void StopWaitsForTheWrite() override {
        Post(target_, EventOf(TBoardEvent::TKind::StopWaitsForTheWrite));
    }

private:
    HWND target_;
    const std::atomic<bool>& cancelled_;
    std::optional<TSessionStage> lastStage_;
    double lastProgress_ = -1;
};

} // namespace

// Call it once per message: a second call on the same LPARAM would delete the event twice.
std::unique_ptr<TBoardEvent> TakeBoardEvent(LPARAM lParam) {
    return std::unique_ptr<TBoardEvent>(reinterpret_cast<TBoardEvent*>(lParam));
}

TBoardRun::~TBoardRun() {
    Stop();
}

void TBoardRun::Start(HWND target, TBoardConnection connection, TBoardTask task, TBoardTrust trust,
                      TBoardRunSettings settings) {
    Launch(target,
           [connection = std::move(connection), task = std::move(task), trust = std::move(trust),
            settings = std::move(settings)](TBoardEvent& done, TBoardRunWatch& watch) {
               done.Outcome = RunBoardTask(connection, task, trust, settings, watch);
           });
}

void TBoardRun::StartRunBoard(HWND target, TRunBoardSetup setup, int sequence, TConfigImage image) {
    // Capturing `this` is sound because the destructor joins the thread before the flag goes away.
    Launch(target, [this, setup = std::move(setup), sequence, image](TBoardEvent& done,
                                                                     TBoardRunWatch& watch) {
        done.Record =
            WriteRunBoard(setup, sequence, image, watch, [this] { return cancelled_.load(); });
    });
}

void TBoardRun::Launch(HWND target, std::function<void(TBoardEvent&, TBoardRunWatch&)> work) {
    target_ = target;
    // Cleared before the thread starts, or an earlier run's Cancel would stop this one at once.
    cancelled_ = false;
    // Assigning over a thread still joinable would end the program.
    thread_ = std::thread([this, work = std::move(work)] {
        TPostingWatch watch(target_, cancelled_);
        try {
            TBoardEvent done = EventOf(TBoardEvent::TKind::Done);
            work(done, watch);
            Post(target_, std::move(done));
        } catch (...) {
            // An exception leaving the thread would end the program, so it travels to the window
            // as a pointer.
            TBoardEvent failed = EventOf(TBoardEvent::TKind::Failed);
            failed.Failure = std::current_exception();
            Post(target_, std::move(failed));
        }
    });
}

void TBoardRun::Finish() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void TBoardRun::Stop() {
    if (!thread_.joinable()) {
        return;
    }
    Cancel();
    // Joining first means no event can be posted after the loop below has emptied the queue.
    thread_.join();
    MSG message{};
    // PeekMessageW sees only the calling thread's windows, so Stop belongs on the window's thread.
    // Each temporary pointer deletes its event.
    while (PeekMessageW(&message, target_, kBoardEventMessage, kBoardEventMessage, PM_REMOVE) !=
           0) {
        TakeBoardEvent(message.lParam);
    }
}

} // namespace vardel::win32
