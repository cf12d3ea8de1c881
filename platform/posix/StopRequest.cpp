/*
 * Keeps stop signals noted instead of fatal for as long as a TStopRequest lives, by owning a
 * TStopSignals.
 */
#include "platform/StopRequest.h"

#include "StopSignals.h"

namespace vardel {

struct TStopRequest::TNoting {
    TStopSignals Signals;
};

TStopRequest::TStopRequest()
    : noting_(std::make_unique<TNoting>()) {}

TStopRequest::~TStopRequest() = default;

bool TStopRequest::Asked() {
    return TStopSignals::Asked();
}

} // namespace vardel
