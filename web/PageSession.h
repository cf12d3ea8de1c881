#pragma once

#include "board/AvrdudeResolution.h"
#include "board/BackupName.h"
#include "board/BoardDialogModel.h"
#include "board/BoardError.h"
#include "board/BoardSession.h"

#include <chrono>
#include <ctime>
#include <emscripten/val.h>
#include <string>
#include <utility>
#include <vector>

namespace vardel::web {

// The port as messages name it: the page does not know the name of the port the user chose.
inline constexpr auto kChosenPort = "the chosen port";
// The port as a backup's name holds it.
inline constexpr auto kBackupPort = "port";

// The connection the page's choice ({programmer, part, baud}) names, on the chosen port.
TBoardConnection Connection(const emscripten::val& choice);
emscripten::val Strings(const std::vector<std::string>& words);
std::chrono::milliseconds Milliseconds(double value);
// avrdude's end as the page saw it: {kind: "exited", code}, {kind: "crashed", text} or
// {kind: "ended"} (by the page, as the session asked).
TAvrdudeEnd EndOf(const emscripten::val& end);
const char* StepName(TSessionStep::TKind kind);
std::tm LocalNow();

// One avrdude session with the board, as TBoardSession has it run: the page starts avrdude with
// arguments(), feeds in what it writes (add), does each step next() hands out at once, in order,
// and hands avrdude's end to ended().
class TPageSession {
public:
    TPageSession(TResolvedConnection connection, const TRunRequest& request)
        : session_(std::move(connection), request.Task, request.Trust, THost::Browser) {}

    [[nodiscard]] emscripten::val Arguments(const std::string& imageFile) const {
        return Strings(session_.Arguments(imageFile));
    }
    void Add(const std::string& errors, const std::string& output, double elapsed) {
        session_.Add(errors, output, Milliseconds(elapsed));
    }
    // {kind: "send" | "keepBackup" | "fillImage" | "end", text}, or null for none now.
    [[nodiscard]] emscripten::val Next(double elapsed) {
        const auto step = session_.Next(Milliseconds(elapsed));
        if (!step) {
            return emscripten::val::null();
        }
        emscripten::val next = emscripten::val::object();
        next.set("kind", std::string(StepName(step->Kind)));
        next.set("text", step->Text);
        return next;
    }
    void BackupKept(const std::string& name, double took) {
        session_.BackupKept(name, Milliseconds(took));
    }
    void Stop() { session_.Stop(); }
    [[nodiscard]] bool StopWaitsForTheWrite() const { return session_.StopWaitsForTheWrite(); }
    [[nodiscard]] bool Answered() const { return session_.Answered(); }
    [[nodiscard]] const TBoardSession& Session() const { return session_; }

    // The name of a backup of this session's part kept at the local time `time` ({year, month
    // from 1, day, hours, minutes, seconds}), for the `attempt`th try in that second: the name
    // vardel-eep gives its backups, with "port" for the port.
    [[nodiscard]] std::string BackupName(const emscripten::val& time, int attempt) const {
        std::tm local{};
        local.tm_year = time["year"].as<int>() - 1900;
        local.tm_mon = time["month"].as<int>() - 1;
        local.tm_mday = time["day"].as<int>();
        local.tm_hour = time["hours"].as<int>();
        local.tm_min = time["minutes"].as<int>();
        local.tm_sec = time["seconds"].as<int>();
        return BackupFileName(local, session_.Connection().Part.Id, kBackupPort, attempt);
    }

    // What the session did, from avrdude's end; throws EBoardError for a failure.
    TBoardOutcome Ended(const emscripten::val& end) { return session_.Ended(EndOf(end)); }

    // The failure of a session whose port went away before avrdude ended well (the board
    // unplugged), with `error` the browser's words for it.
    [[nodiscard]] EBoardFailure LostPort(const std::string& error) const {
        std::string message = "the chosen port was lost during the session (unplugged?): " + error;
        TBoardLeft left = TBoardLeft::Untouched;
        if (session_.Writes() && session_.Stage() == TSessionStage::Writing) {
            message += "; the board on " + std::string(kChosenPort) +
                       " may hold part of the write; what it held before is in the backup " +
                       session_.BackupPath();
            left = TBoardLeft::MayHoldPart;
        } else if (session_.Writes()) {
            message += "; nothing was written to the board on " + std::string(kChosenPort);
        }
        return {message, left, session_.BackupPath()};
    }

private:
    TBoardSession session_;
};

} // namespace vardel::web
