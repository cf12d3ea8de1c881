#include "BoardRun.h"

#include "config/ImageText.h"
#include "platform/ApplicationText.h"
#include "platform/PathText.h"

#include <exception>
#include <utility>

namespace vardel {
namespace {

QString FromUtf8(std::string_view text) {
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
        // What -v says of the programmer comes before the first bar: no progress yet.
        if (stage != TSessionStage::Connecting) {
            emit run_.Progress(done);
        }
    }
    void Waiting() override { emit run_.Waiting(); }
    void BackupKept(const std::filesystem::path& file) override {
        emit run_.BackupKept(FromUtf8(PathText(file)));
    }
    bool Cancelled() override { return cancelled_; }
    void StopWaitsForTheWrite() override {}

private:
    TBoardRun& run_;
    const std::atomic<bool>& cancelled_;
};

} // namespace

TBoardRun::TBoardRun(TBoardConnection connection, TBoardTask task, TBoardTrust trust,
                     TBoardRunSettings settings, QObject* parent)
    : QObject(parent)
    , connection_(std::move(connection))
    , task_(std::move(task))
    , trust_(std::move(trust))
    , settings_(std::move(settings))
    , thread_([this] { Run(); }) {}

TBoardRun::~TBoardRun() {
    Cancel();
    thread_.join();
}

void TBoardRun::Run() {
    TSignalWatch watch(*this, cancelled_);
    try {
        const TBoardOutcome outcome = RunBoardTask(connection_, task_, trust_, settings_, watch);
        emit Finished(true, FromUtf8(ConfigImageText(outcome.Held)));
    } catch (...) {
        emit Finished(false, FromUtf8(ShownErrorText(
                                 MessageToShow(std::current_exception()).value_or(std::string()))));
    }
}

} // namespace vardel
