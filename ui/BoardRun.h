#pragma once

#include "board/BoardRunner.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <optional>
#include <thread>

namespace vardel {

// A board session run on a thread of its own, so that the window stays responsive while avrdude
// runs. What the run tells arrives as signals, queued to the receivers' thread; Finished comes
// last, and from then on Outcome (of a task) or Failure says how it ended.
class TBoardRun final : public QObject {
    Q_OBJECT

public:
    // Work at the board on the run's thread, told to `watch`; what it makes it keeps where its
    // starter reads it after Finished.
    using TJob = std::function<void(TBoardRunWatch& watch)>;

    // Starts the session at once.
    TBoardRun(TBoardConnection connection, TBoardTask task, TBoardTrust trust,
              TBoardRunSettings settings, QObject* parent = nullptr);
    // Starts `job` at the board on `connection` at once.
    TBoardRun(TBoardConnection connection, TJob job, QObject* parent = nullptr);
    TBoardRun(const TBoardRun&) = delete;
    TBoardRun& operator=(const TBoardRun&) = delete;
    TBoardRun(TBoardRun&&) = delete;
    TBoardRun& operator=(TBoardRun&&) = delete;
    // Cancels the run, if it still goes on, and waits for its end.
    ~TBoardRun() override;

    [[nodiscard]] const TBoardConnection& Connection() const { return connection_; }

    // Asks the session to stop within about 100 ms (a write that has begun is let finish and
    // checked); the run then fails with the message that says so.
    void Cancel() { cancelled_ = true; }

    // After Finished: what the session did, or else why it failed (an EBoardError, with
    // EBoardFailure's account of what the board was left with, or any other error).
    [[nodiscard]] const std::optional<TBoardOutcome>& Outcome() const { return outcome_; }
    [[nodiscard]] std::exception_ptr Failure() const { return failure_; }

signals:
    void Messages(const QString& piece);
    void Progress(int stage, double done); // a TSessionStage
    void Waiting();
    void BackupKept(const QString& path);
    void StopWaitsForTheWrite();
    void Finished();

private:
    void Run();

    TBoardConnection connection_;
    TJob job_;
    std::atomic<bool> cancelled_{false};
    std::optional<TBoardOutcome> outcome_;
    std::exception_ptr failure_;
    std::thread thread_; // last: it starts once everything it uses is made
};

} // namespace vardel
