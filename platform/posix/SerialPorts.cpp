#include "platform/SerialPorts.h"

#include "platform/SerialPortList.h"
#include "platform/posix/SysfsSerialPorts.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vardel {
namespace {

namespace fs = std::filesystem;

// The device names USB serial adapters get: usb-serial drivers (FTDI, CH340, CP210x, PL2303)
// and USB modems (CDC ACM: Arduino Uno's 16U2, Leonardo, most boards with a native USB chip).
bool IsUsbSerialName(std::string_view name) {
    constexpr std::array<std::string_view, 2> kPrefixes{"ttyUSB", "ttyACM"};
    return std::ranges::any_of(kPrefixes, [name](std::string_view prefix) {
        return name.size() > prefix.size() && name.starts_with(prefix) &&
               name.find_first_not_of("0123456789", prefix.size()) == std::string_view::npos;
    });
}

// An attribute file's first line, without the spaces around it; empty when it is not there. The
// device's own strings may hold control characters: they are read as spaces, so a description
// stays one line of plain text.
std::string Attribute(const fs::path& folder, const char* name) {
    std::ifstream file(folder / name);
    std::string text;
    std::getline(file, text);
    std::replace_if(
        text.begin(), text.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; }, ' ');
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

// The USB device a tty belongs to: the nearest folder above the tty's device that has the USB
// device's attributes (the tty hangs under one of the device's interfaces).
std::optional<fs::path> UsbDeviceOf(const fs::path& sys, const std::string& name) {
    std::error_code error;
    fs::path folder = fs::canonical(sys / "class" / "tty" / name / "device", error);
    if (error) {
        return std::nullopt;
    }
    const fs::path devices = fs::weakly_canonical(sys / "devices", error);
    for (; !folder.empty() && folder != devices && folder != folder.root_path();
         folder = folder.parent_path()) {
        if (fs::exists(folder / "idVendor", error)) {
            return folder;
        }
    }
    return std::nullopt;
}

// "FTDI FT232R USB UART (A1B2C3)": the maker, the product and the serial number as far as the
// device names them; its vendor and product ids when it names neither maker nor product.
std::string UsbDescription(const fs::path& device) {
    const std::string maker = Attribute(device, "manufacturer");
    const std::string product = Attribute(device, "product");
    const std::string serial = Attribute(device, "serial");
    std::string description =
        maker.empty() || product.empty() ? maker + product : maker + " " + product;
    if (description.empty()) {
        description =
            "USB device " + Attribute(device, "idVendor") + ":" + Attribute(device, "idProduct");
    }
    if (!serial.empty()) {
        description += " (" + serial + ")";
    }
    return description;
}

} // namespace

std::vector<TSerialPort> SerialPortsUnder(const fs::path& sys, const fs::path& dev) {
    std::vector<TSerialPort> ports;
    std::error_code error;
    for (fs::directory_iterator entry(dev, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!IsUsbSerialName(name) || entry->is_directory(error)) {
            continue;
        }
        const std::optional<fs::path> device = UsbDeviceOf(sys, name);
        ports.push_back({entry->path().string(), device ? UsbDescription(*device) : ""});
    }
    return SortedPorts(std::move(ports));
}

std::optional<TUsbIdentity> UsbIdentityUnder(const fs::path& sys, const std::string& port) {
    std::error_code error;
    const fs::path device = fs::canonical(port, error);
    if (error) {
        return std::nullopt;
    }
    const std::optional<fs::path> usb = UsbDeviceOf(sys, device.filename().string());
    if (!usb) {
        return std::nullopt;
    }
    return TUsbIdentity{Attribute(*usb, "idVendor"), Attribute(*usb, "idProduct"),
                        Attribute(*usb, "serial")};
}

std::string PathLinkUnder(const fs::path& byPath, const std::string& port) {
    std::error_code error;
    const fs::path device = fs::canonical(port, error);
    if (error) {
        return {};
    }
    std::vector<std::string> links;
    for (fs::directory_iterator entry(byPath, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code ec;
        if (fs::canonical(entry->path(), ec) == device && !ec) {
            links.push_back(entry->path().string());
        }
    }
    // One name for one device: the first in order, as the directory lists them in no order.
    std::sort(links.begin(), links.end());
    return links.empty() ? std::string() : links.front();
}

std::string SerialPortPathLink(const std::string& port) {
    return PathLinkUnder("/dev/serial/by-path", port);
}

std::vector<TSerialPort> SerialPorts() {
    return SerialPortsUnder("/sys", "/dev");
}

std::string NoSerialPortAdvice() {
    // Debian's avrdude package tags USB serial adapters for the user at the local desktop; other
    // users, and built-in ports, need the group that owns the serial devices.
    return "No serial port found. Check the cable and the adapter's driver. At the local desktop, "
           "Debian's avrdude package gives you USB serial adapters; in a remote session or for a "
           "built-in port, join the dialout group.";
}

} // namespace vardel
