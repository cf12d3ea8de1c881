#include "StopSignals.h"

namespace vardel {
namespace {

volatile std::sig_atomic_t stopAsked =
    0; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
// How many objects live: a stop noted by an outer one (a run of many boards) holds for the inner
// ones (each board's avrdude).
int living = 0; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

void NoteStop(int /*signal*/) {
    stopAsked = 1;
}

} // namespace

TStopSignals::TStopSignals() {
    if (living++ == 0) {
        stopAsked = 0;
    }
    struct sigaction noting {};
    noting.sa_handler = NoteStop;
    sigemptyset(&noting.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], nullptr, &previous_[i]);
        if (previous_[i].sa_handler != SIG_IGN) {
            ::sigaction(kSignals[i], &noting, nullptr);
        }
    }
}

TStopSignals::~TStopSignals() {
    --living;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
}

bool TStopSignals::Asked() {
    return stopAsked != 0;
}

} // namespace vardel
