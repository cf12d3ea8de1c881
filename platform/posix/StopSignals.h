#pragma once

#include <array>
#include <csignal>

namespace vardel {

// While an object of this class lives, SIGINT, SIGTERM and SIGHUP no longer end this program:
// they are noted, and Asked() says whether one came since the object was made (the outermost, when
// one lives within another). At its end the
// handling from before is back. A signal that was ignored stays ignored, as for a program
// started with nohup.
class TStopSignals {
public:
    TStopSignals();
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;
    TStopSignals(TStopSignals&&) = delete;
    TStopSignals& operator=(TStopSignals&&) = delete;
    ~TStopSignals();

    [[nodiscard]] static bool Asked();

private:
    static constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};
    std::array<struct sigaction, kSignals.size()> previous_{};
};

} // namespace vardel
