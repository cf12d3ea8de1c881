#pragma once

#include <chrono>
#include <ctime>
#include <string>

namespace vardel {

// How long a run took: "4.7 s".
std::string SecondsText(std::chrono::milliseconds elapsed);

// The time of day a run ended: "00:03:37".
std::string ClockText(const std::tm& at);

// The reason a failure gives, for its headline: the message up to its first clause's end.
std::string ShortReason(const std::string& message);

} // namespace vardel
