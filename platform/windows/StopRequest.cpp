/*
 * Notes console stops while a TStopRequest lives; Asked() looks at the shared event without
 * waiting or resetting it.
 */
#include "platform/StopRequest.h"

#include "ConsoleStop.h"

namespace vardel {

struct TStopRequest::TNoting {
    TConsoleStop Console;
};

TStopRequest::TStopRequest()
    : noting_(std::make_unique<TNoting>()) {}

TStopRequest::~TStopRequest() = default;

bool TStopRequest::Asked() {
    return WaitForSingleObject(TConsoleStop::Event(), 0) == WAIT_OBJECT_0;
}

} // namespace vardel
