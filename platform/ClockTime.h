#pragma once

#include <chrono>
#include <ctime>

namespace vardel {

// A moment as the local clock reads it, and as UTC does (the system's thread-safe forms).
inline std::tm LocalTimeOf(std::time_t moment) {
    std::tm local{};
#ifdef _WIN32
    static_cast<void>(localtime_s(&local, &moment)); // on an error, 00:00:00
#else
    localtime_r(&moment, &local);
#endif
    return local;
}

inline std::tm UtcTimeOf(std::time_t moment) {
    std::tm utc{};
#ifdef _WIN32
    static_cast<void>(gmtime_s(&utc, &moment));
#else
    gmtime_r(&moment, &utc);
#endif
    return utc;
}

inline std::time_t TimeNow() {
    return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
}

} // namespace vardel
