#include "RunText.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vardel {

std::string SecondsText(std::chrono::milliseconds elapsed) {
    const long tenths = std::lround(static_cast<double>(elapsed.count()) / 100.0);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

std::string ClockText(const std::tm& at) {
    std::array<char, 16> text{};
    return {text.data(), std::strftime(text.data(), text.size(), "%H:%M:%S", &at)};
}

std::string ShortReason(const std::string& message) {
    std::size_t end = message.size();
    for (const char* mark : {"; ", ". ", " ("}) {
        end = std::min(end, message.find(mark));
    }
    return message.substr(0, end);
}

} // namespace vardel
