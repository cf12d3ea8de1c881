#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vardel::test {

// What a child process may need before it runs a test body.
enum class Isolation {
    OwnMountNamespace, // may mount file systems that no other process sees
    Unprivileged,      // runs without the power to override permission bits
};

struct IsolatedResult {
    std::optional<std::string> skipped; // why the isolation could not be had
    std::string report;                 // what the body returned
};

// Runs `body` in a forked child under the isolation and returns what it reported. The body must
// clean up after itself; test assertions belong in the caller, on the report.
IsolatedResult RunIsolated(Isolation isolation, const std::function<std::string()>& body);

// Gives the directory to the user that Isolation::Unprivileged runs as (when running as root).
bool HandToUnprivilegedUser(const std::filesystem::path& directory);

} // namespace vardel::test
