#pragma once

namespace vardel::test {

// The system's own texts that the creation message embeds, as each system words them in the
// locale the tests pin (English).
#ifdef _WIN32
inline constexpr auto kDirectoryInTheWayText = "Access denied";
inline constexpr auto kMissingDirectoryText = "Path not found";
#else
inline constexpr auto kDirectoryInTheWayText = "Is a directory";
inline constexpr auto kMissingDirectoryText = "No such file or directory";
#endif

} // namespace vardel::test
