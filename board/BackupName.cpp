#include "BackupName.h"

#include <array>

namespace vardel {
namespace {

bool Allowed(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

// The port's own name, as a part of a file name: "/dev/ttyUSB0" is "ttyUSB0", "\\.\COM5" "COM5",
// "net:host:5000" "net-host-5000".
std::string PortPart(std::string_view port) {
    if (const auto slash = port.find_last_of("/\\"); slash != std::string_view::npos) {
        port.remove_prefix(slash + 1);
    }
    std::string part;
    for (const char c : port) {
        part += Allowed(c) ? c : '-';
    }
    // No hidden file, and no name of dots alone.
    part.erase(0, part.find_first_not_of('.'));
    return part.empty() ? "board" : part;
}

} // namespace

std::string BackupFileName(const std::tm& time, std::string_view port, int attempt) {
    std::array<char, 32> stamp{};
    const std::size_t length =
        std::strftime(stamp.data(), stamp.size(), "%Y-%m-%d_%H-%M-%S", &time);
    std::string name = std::string(stamp.data(), length) + "_" + PortPart(port);
    if (attempt > 1) {
        name += "-" + std::to_string(attempt);
    }
    return name + ".eep";
}

} // namespace vardel
