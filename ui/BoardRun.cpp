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

    void Messages(std::string_view piece, const TAvrdudeStep& /*step*/) override {
        emit run_.Messages(FromUtf8(piece));
    }
    void Progress(double done) override { emit run_.Progress(done); }
    void Waiting() override { emit run_.Waiting(); }
    void BackupKept(const std::filesystem::path& file) override {
        emit run_.BackupKept(FromUtf8(PathText(file)));
    }
    bool Cancelled() override { return cancelled_; }

private:
    TBoardRun& run_;
    const std::atomic<bool>& cancelled_;
};

} // namespace

TBoardRun::TBoardRun(TBoardJob job, TBoardRunSettings settings, QObject* parent)
    : QObject(parent)
    , job_(std::move(job))
    , settings_(std::move(settings))
    , thread_([this] { Run(); }) {}

TBoardRun::~TBoardRun() {
    Cancel();
    thread_.join();
}

void TBoardRun::Run() {
    TSignalWatch watch(*this, cancelled_);
    try {
        RunBoardJob(job_, settings_, watch);
        emit Finished(true, FromUtf8(ConfigImageText(job_.Held())));
    } catch (...) {
        emit Finished(false, FromUtf8(ShownErrorText(
                                 MessageToShow(std::current_exception()).value_or(std::string()))));
    }
}

} // namespace vardel
