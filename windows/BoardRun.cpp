#include "BoardRun.h"

#include "platform/ApplicationText.h"
#include "platform/PathText.h"

namespace vardel::win32 {
namespace {

// The window takes the event over; one that cannot be posted (the window is gone) is deleted here.
// The analyzer cannot follow the event through the message queue, to the window that deletes it.
// NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks)
void Post(HWND target, TBoardEvent event) {
    auto posted = std::make_unique<TBoardEvent>(std::move(event));
    if (PostMessageW(target, kBoardEventMessage, 0, reinterpret_cast<LPARAM>(posted.get())) != 0) {
        static_cast<void>(posted.release());
    }
}
// NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)

// The run's watch: every event posted to the window, and Cancel's flag read.
class TPostingWatch final : public TBoardRunWatch {
public:
    TPostingWatch(HWND target, const std::atomic<bool>& cancelled)
        : target_(target)
        , cancelled_(cancelled) {}

    void Messages(std::string_view piece) override {
        Post(target_, {TBoardEvent::TKind::Messages, std::string(piece)});
    }
    void Progress(TSessionStage stage, double done) override {
        // What -v says of the programmer comes before the first bar: no progress yet.
        if (stage != TSessionStage::Connecting && done != lastProgress_) {
            lastProgress_ = done;
            Post(target_, {TBoardEvent::TKind::Progress, {}, done});
        }
    }
    void Waiting() override { Post(target_, {TBoardEvent::TKind::Waiting, {}}); }
    void BackupKept(const std::filesystem::path& file) override {
        Post(target_, {TBoardEvent::TKind::BackupKept, PathText(file)});
    }
    bool Cancelled() override { return cancelled_; }
    void StopWaitsForTheWrite() override {}

private:
    HWND target_;
    const std::atomic<bool>& cancelled_;
    double lastProgress_ = -1;
};

std::string FailureText(const std::exception_ptr& error) {
    const auto message = MessageToShow(error);
    return message && !message->empty() ? *message : "the board run failed";
}

} // namespace

std::unique_ptr<TBoardEvent> TakeBoardEvent(LPARAM lParam) {
    return std::unique_ptr<TBoardEvent>(reinterpret_cast<TBoardEvent*>(lParam));
}

TBoardRun::~TBoardRun() {
    Stop();
}

void TBoardRun::Start(HWND target, TBoardConnection connection, TBoardTask task, TBoardTrust trust,
                      TBoardRunSettings settings) {
    target_ = target;
    cancelled_ = false;
    thread_ = std::thread([this, connection = std::move(connection), task = std::move(task),
                           trust = std::move(trust), settings = std::move(settings)] {
        TPostingWatch watch(target_, cancelled_);
        try {
            const TBoardOutcome outcome = RunBoardTask(connection, task, trust, settings, watch);
            Post(target_, {TBoardEvent::TKind::Done, {}, 1, outcome.Held});
        } catch (...) {
            Post(target_, {TBoardEvent::TKind::Failed, FailureText(std::current_exception())});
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
    thread_.join();
    MSG message{};
    while (PeekMessageW(&message, target_, kBoardEventMessage, kBoardEventMessage, PM_REMOVE) !=
           0) {
        TakeBoardEvent(message.lParam);
    }
}

} // namespace vardel::win32
