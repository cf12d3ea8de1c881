/*
 * Answers questions about a port from its name alone, asking the system afresh on each call and
 * keeping no state.
 */
#include "platform/PortPresence.h"

#include "platform/posix/SysfsSerialPorts.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace vardel {

bool PortExists(const std::string& port) {
    std::error_code error;
    return std::filesystem::exists(port, error); // follows links
}

bool PortComesAndGoes(const std::string& port) {
    return port.starts_with("/");
}

// Tries a real open and closes it at once. O_NONBLOCK keeps the open from waiting for a carrier
// signal, and O_NOCTTY keeps the port from becoming the controlling terminal. A missing device
// gives false, as does a successful open.
bool PortRefusedForNow(const std::string& port) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
    const int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return errno == EACCES || errno == EBUSY;
    }
    ::close(fd);
    return false;
}

std::optional<TUsbIdentity> PortUsbIdentity(const std::string& port) {
    return UsbIdentityUnder("/sys", port);
}

} // namespace vardel
