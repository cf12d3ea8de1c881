#pragma once

#include "board/BoardRunner.h"
#include "board/RunBoard.h"

#include <windows.h>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace vardel::win32 {

// What a board run tells its window, one event at a time.
struct TBoardEvent {
    enum class TKind {
        Messages,
        Progress,
        Waiting,
        BackupKept,
        StopWaitsForTheWrite,
        Done,
        Failed
    };
    TKind Kind = TKind::Messages;
    std::string Text; // avrdude's messages, or the backup's path
    TSessionStage Stage = TSessionStage::Connecting;
    double Progress = 0;                  // how far the step's progress bars are, 0 to 1
    std::optional<TBoardOutcome> Outcome; // once done
    std::optional<TRunRecord> Record;     // once a production run's board is done
    std::exception_ptr Failure;           // once failed: an EBoardError, or any other error
};

// The message a board run posts to its window. Its LPARAM is a TBoardEvent made on the heap,
// which the window takes over with TakeBoardEvent.
inline constexpr UINT kBoardEventMessage = WM_APP + 1;

std::unique_ptr<TBoardEvent> TakeBoardEvent(LPARAM lParam);

// One board session run on a thread of its own, so that the window goes on while avrdude runs.
// Every event goes to the window as kBoardEventMessage; the last is Done or Failed.
class TBoardRun {
public:
    TBoardRun() = default;
    TBoardRun(const TBoardRun&) = delete;
    TBoardRun& operator=(const TBoardRun&) = delete;
    TBoardRun(TBoardRun&&) = delete;
    TBoardRun& operator=(TBoardRun&&) = delete;
    // Ends a run that goes on, as Stop does.
    ~TBoardRun();

    // Runs the session, its events going to `target`.
    void Start(HWND target, TBoardConnection connection, TBoardTask task, TBoardTrust trust,
               TBoardRunSettings settings);
    // Writes board `sequence` of a production run (WriteRunBoard), its record in the Done event.
    void StartRunBoard(HWND target, TRunBoardSetup setup, int sequence, TConfigImage image);
    // From Start until Finish or Stop.
    [[nodiscard]] bool Running() const { return thread_.joinable(); }
    // Asks the session to stop (a write that has begun is let finish and checked); its last event
    // follows.
    void Cancel() { cancelled_ = true; }
    // Ends the thread once the window has its last event.
    void Finish();
    // Cancels the run, waits for its end and drops the events the window has not taken yet: for
    // a window that closes.
    void Stop();

private:
    // Runs `work` on the thread, its watch posting to `target`; the event it fills goes last, as
    // Done, or Failed when it throws.
    void Launch(HWND target, std::function<void(TBoardEvent&, TBoardRunWatch&)> work);

    HWND target_ = nullptr;
    std::atomic<bool> cancelled_{false};
    std::thread thread_;
};

} // namespace vardel::win32
