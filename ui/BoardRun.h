#pragma once

#include "board/BoardJob.h"
#include "board/BoardRunner.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <thread>

namespace vardel {

// A board job run on a thread of its own, so that the window stays responsive while avrdude runs.
// What the run tells arrives as signals, queued to the receivers' thread; Finished comes last.
class TBoardRun final : public QObject {
    Q_OBJECT

public:
    // Starts the job's runs at once.
    TBoardRun(TBoardJob job, TBoardRunSettings settings, QObject* parent = nullptr);
    TBoardRun(const TBoardRun&) = delete;
    TBoardRun& operator=(const TBoardRun&) = delete;
    TBoardRun(TBoardRun&&) = delete;
    TBoardRun& operator=(TBoardRun&&) = delete;
    // Cancels the run, if it still goes on, and waits for its end.
    ~TBoardRun() override;

    [[nodiscard]] bool Writes() const { return job_.Writes(); }
    [[nodiscard]] const TBoardConnection& Connection() const { return job_.Connection(); }

    // Ends avrdude within about 100 ms; the run then finishes with the message that says so.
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

    TBoardJob job_;
    TBoardRunSettings settings_;
    std::atomic<bool> cancelled_{false};
    std::thread thread_; // last: it starts once everything it uses is made
};

} // namespace vardel
