#include "DialogRun.h"

#include "platform/ClockTime.h"

namespace vardel {

std::chrono::milliseconds SteadyNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

std::tm LocalNow() {
    return LocalTimeOf(TimeNow());
}

} // namespace vardel
