#pragma once

#include "board/BoardRunner.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <thread>

namespace vardel {

// A board session run on a thread of its own, so that the window stays responsive while avrdude
// runs.
// What the run tells arrives as signals, queued to the receivers' thread; Finished comes last.
class TBoardRun final : public QObject {
    Q_OBJECT

public:
    // Starts the session at once.
    TBoardRun(TBoardConnection connection, TBoardTask task, TBoardTrust trust,
              TBoardRunSettings settings, QObject* parent = nullptr);
    TBoardRun(const TBoardRun&) = delete;
    TBoardRun& operator=(const TBoardRun&) = delete;
    TBoardRun(TBoardRun&&) = delete;
    TBoardRun& operator=(TBoardRun&&) = delete;
    // Cancels the run, if it still goes on, and waits for its end.
    ~TBoardRun() override;

    [[nodiscard]] bool Writes() const { return task_.Kind != TBoardTask::TKind::Read; }
    [[nodiscard]] const TBoardConnection& Connection() const { return connection_; }

    // Asks the session to stop within about 100 ms (a write that has begun is let finish); the
    // run then finishes with the message that says so.
    void Cancel() { cancelled_ = true; }

signals:
    void Messages(const QString& piece);
    void Progress(double done);
    void Waiting();
    void BackupKept(const QString& path);
    // `text` is what the board holds, as lines of text, or the failure's message as shown.
    void Finished(bool succeeded, const QString& text);

private:
    void Run();

    TBoardConnection connection_;
    TBoardTask task_;
    TBoardTrust trust_;
    TBoardRunSettings settings_;
    std::atomic<bool> cancelled_{false};
    std::thread thread_; // last: it starts once everything it uses is made
};

} // namespace vardel
