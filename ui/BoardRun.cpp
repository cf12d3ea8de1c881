/*
 * Runs a job on its own thread and turns the runner's callbacks into Qt signals. The result or the
 * exception is stored in the object before Finished is emitted, and cancelling goes the other way
 * through an atomic flag that the runner polls.
 */
#include "BoardRun.h"

#include "platform/PathText.h"

#include <utility>

namespace vardel {
namespace {

QString FromUtf8(std::string_view text) {
    // This copies the bytes, so a queued signal does not depend on the caller's buffer.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Hands what the runner tells to the run's signals.
class TSignalWatch final : public TBoardRunWatch {
public:
    TSignalWatch(TBoardRun& run, const std::atomic<bool>& cancelled)
        : run_(run)
        , cancelled_(cancelled) {}

    void Messages(std::string_view piece) override { emit run_.Messages(FromUtf8(piece)); }
    void Progress(TSessionStage stage, double done) override {
        // An int can be queued between threads without registering a type with Qt.
        emit run_.Progress(static_cast<int>(stage), done);
    }
    void Waiting() override { emit run_.Waiting(); }
    void BackupKept(const std::filesystem::path& file) override {
        emit run_.BackupKept(FromUtf8(PathText(file)));
    }
    bool Cancelled() override { return cancelled_; }
    void StopWaitsForTheWrite() override { emit run_.StopWaitsForTheWrite(); }

private:
    TBoardRun& run_;
    const std::atomic<bool>& cancelled_;
};

} // namespace

TBoardRun::TBoardRun(TBoardConnection connection, TBoardTask task, TBoardTrust trust,
                     TBoardRunSettings settings, QObject* parent)
    : TBoardRun(
          std::move(connection),
          [this, task = std::move(task), trust = std::move(trust),
           settings = std::move(settings)](TBoardRunWatch& watch) {
              // Reads the member connection_, since the constructor's parameter has been moved
              // from by now.
              outcome_ = RunBoardTask(connection_, task, trust, settings, watch);
          },
          parent) {}

TBoardRun::TBoardRun(TBoardConnection connection, TJob job, QObject* parent)
    : QObject(parent)
    , connection_(std::move(connection))
    , job_(std::move(job))
    , thread_([this] { Run(); }) {}

TBoardRun::~TBoardRun() {
    // The flag must be set before joining, or the wait would last for the whole run.
    Cancel();
    thread_.join();
}

void TBoardRun::Run() {
    TSignalWatch watch(*this, cancelled_);
    try {
        job_(watch);
    } catch (...) {
        // An exception leaving a thread's function would end the program, so it is kept for the
        // starter to look at.
        failure_ = std::current_exception();
    }
    // Posted after what the job made is kept: the receiver reads it once the signal arrives.
    emit Finished();
}

} // namespace vardel
