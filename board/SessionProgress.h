#pragma once

#include "BoardSession.h"

#include <chrono>
#include <optional>
#include <string>

namespace vardel {

// The step a run is at, for the progress bar: its name, and how far it is where avrdude shows it
// (else the bar moves without a fraction, and the seconds count).
struct TRunProgress {
    std::string Step;           // "Reading the EEPROM for the backup"
    std::optional<double> Done; // 0 to 1
    std::string Count;          // "4 s", "9 s, giving up after 18 s"
    bool operator==(const TRunProgress&) const = default;
};

// Where one board session is, as its run tells it, named the same in every dialog that runs one.
class TSessionProgress {
public:
    // `writes` false for a session that only reads the board.
    TSessionProgress(std::string port, bool writes, std::chrono::milliseconds started);

    void Advance(TSessionStage stage, double done);
    // The board has not answered for a while: the count names the limit.
    void Waiting() { waiting_ = true; }

    [[nodiscard]] TRunProgress Shown(std::chrono::milliseconds now) const;
    [[nodiscard]] const std::string& Port() const { return port_; }
    [[nodiscard]] std::chrono::milliseconds Started() const { return started_; }

private:
    std::string port_;
    bool writes_ = true;
    std::chrono::milliseconds started_{0};
    TSessionStage stage_ = TSessionStage::Connecting;
    double done_ = 0;
    bool waiting_ = false;
};

// The step shown once the user has asked a run to stop: `waits` when the write had begun.
std::string StoppingStep(bool waits);

} // namespace vardel
