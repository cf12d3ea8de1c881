#pragma once

#include <optional>
#include <string>

namespace vardel {

// Whether a board is on the port now, without opening it (an open raises DTR and resets an
// auto-reset board): on Linux the device file, through its links (/dev/serial/by-path/...), is
// there; on Windows QueryDosDeviceW knows the COM name.
bool PortExists(const std::string& port);

// Whether the port is one that comes with a board and goes with it: a device file on Linux
// ("/dev/..."), a COM port on Windows. Not "usb" or a network port, which are always there.
bool PortComesAndGoes(const std::string& port);

// Whether the port refuses to be opened for now, as it does for a moment after it comes: on Linux
// until udev has given it to the user (EACCES) and while ModemManager probes it (EBUSY); the open
// is ended at once. On Windows it is never opened here, so never refused.
bool PortRefusedForNow(const std::string& port);

// The USB device behind a port, as far as the system names it.
struct TUsbIdentity {
    std::string Vendor;  // "0403"
    std::string Product; // "6001"
    std::string Serial;  // "A1B2C3"; empty when it has none
    bool operator==(const TUsbIdentity&) const = default;
};

// The USB device of the port (its links followed) where the system says it: on Linux from the
// kernel's device tree; none on Windows, and for a port that is not a USB device's.
std::optional<TUsbIdentity> PortUsbIdentity(const std::string& port);

} // namespace vardel
