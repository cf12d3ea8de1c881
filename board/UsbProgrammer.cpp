#include "UsbProgrammer.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace vardel {
namespace {

// What a programmer needs on Windows: the WinUSB driver (avrdude's libusb-1.0), nothing but
// Windows' own HID driver (hidapi, or Windows' HID library for pickit2), or the libusb-win32
// driver (libusb-0.1's API, which only an avrdude.exe built with libusb-win32 has).
enum class TWindowsDriver {
    WinUsb,
    Hid,
    Libusb0,
};

struct TUsbProgrammer {
    std::string_view Stem; // its avrdude ids are this one and those that begin with it
    std::string_view Name;
    std::string_view UsbIds;
    // What avrdude 7.1 says with -v, as every session runs it, when it finds none.
    std::string_view NotFound;
    TWindowsDriver Driver;
    // Whether avrdude's udev rules (60-avrdude.rules of Debian's package) give the user at the
    // local desktop access to it.
    bool InAvrdudeRules = true;
};

constexpr std::string_view kHidNotFound = "no device found matching VID";
constexpr std::string_view kLibusb0NotFound = "did not find any";

// The USB ids from avrdude.conf and avrdude's sources (usbdevs.h, pickit2.c).
constexpr std::array kProgrammers{
    TUsbProgrammer{"usbasp", "USBasp", "16C0:05DC", "cannot find USB device",
                   TWindowsDriver::WinUsb},
    TUsbProgrammer{"usbtiny", "USBtinyISP", "1781:0C9F", "cannot find USBtiny device",
                   TWindowsDriver::Libusb0},
    TUsbProgrammer{"atmelice", "Atmel-ICE", "03EB:2141", kHidNotFound, TWindowsDriver::Hid},
    TUsbProgrammer{"jtag3", "JTAGICE3", "03EB:2110 or 03EB:2140", kHidNotFound,
                   TWindowsDriver::Hid},
    TUsbProgrammer{"xplainedpro", "Xplained Pro board", "03EB:2111", kHidNotFound,
                   TWindowsDriver::Hid},
    TUsbProgrammer{"xplainedmini", "Xplained Mini board", "03EB:2145", kHidNotFound,
                   TWindowsDriver::Hid},
    TUsbProgrammer{"powerdebugger", "Power Debugger", "03EB:2144", kHidNotFound,
                   TWindowsDriver::Hid},
    TUsbProgrammer{"pkobn_updi", "Curiosity Nano board", "03EB:2175", kHidNotFound,
                   TWindowsDriver::Hid},
    TUsbProgrammer{"pickit4", "PICkit 4 in AVR mode", "03EB:2177, 03EB:2178 or 03EB:2179",
                   kHidNotFound, TWindowsDriver::Hid},
    TUsbProgrammer{"snap", "MPLAB Snap in AVR mode", "03EB:2180, 03EB:217F or 03EB:2181",
                   kHidNotFound, TWindowsDriver::Hid},
    TUsbProgrammer{"pickit2", "PICkit 2", "04D8:0033", "cannot find PICkit2", TWindowsDriver::Hid,
                   false},
    TUsbProgrammer{"teensy", "Teensy boot loader", "16C0:0478",
                   "cannot find device with Teensy bootloader", TWindowsDriver::Hid},
    TUsbProgrammer{"avrispmkII", "AVRISP mkII", "03EB:2104", kLibusb0NotFound,
                   TWindowsDriver::Libusb0},
    TUsbProgrammer{"stk600", "STK600", "03EB:2106", kLibusb0NotFound, TWindowsDriver::Libusb0},
    TUsbProgrammer{"jtagmkII", "JTAGICE mkII", "03EB:2103", kLibusb0NotFound,
                   TWindowsDriver::Libusb0},
    TUsbProgrammer{"jtag2", "JTAGICE mkII", "03EB:2103", kLibusb0NotFound, TWindowsDriver::Libusb0},
    TUsbProgrammer{"dragon_", "AVR Dragon", "03EB:2107", kLibusb0NotFound, TWindowsDriver::Libusb0},
};

// avrdude's programmer ids are not case-sensitive.
bool BeginsWith(std::string_view text, std::string_view start) {
    return text.size() >= start.size() &&
           std::equal(start.begin(), start.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

const TUsbProgrammer* FindProgrammer(std::string_view id) {
    const auto* found =
        std::find_if(kProgrammers.begin(), kProgrammers.end(),
                     [id](const auto& entry) { return BeginsWith(id, entry.Stem); });
    return found == kProgrammers.end() ? nullptr : found;
}

std::string LinuxAdvice(const TUsbProgrammer& programmer) {
    if (!programmer.InAvrdudeRules) {
        return ": check that it is plugged in, and that a udev rule or group of yours gives you "
               "the permission to open it (avrdude's udev rules do not list it)";
    }
    return ": check that it is plugged in; avrdude's udev rule (60-avrdude.rules) lets whoever is "
           "logged in at the local desktop open it, once it is plugged in again after avrdude "
           "was installed; for other logins (over ssh, say) a udev rule or group of yours has to "
           "give the permission";
}

std::string WindowsAdvice(const TUsbProgrammer& programmer) {
    switch (programmer.Driver) {
    case TWindowsDriver::WinUsb:
        return ": check that it is plugged in and has the WinUSB driver (install it with a driver "
               "tool such as Zadig); a libusb0 or libusbK driver serves only where libusbK.dll is "
               "installed";
    case TWindowsDriver::Hid:
        return ": check that it is plugged in; it is a HID device, which Windows' own driver "
               "serves, so it needs no driver to be installed";
    case TWindowsDriver::Libusb0:
        break;
    }
    return ": check that it is plugged in and has the libusb-win32 (libusb0) driver (install it "
           "with a driver tool such as Zadig)";
}

} // namespace

std::optional<std::string> UsbProgrammerNotFound(const TBoardConnection& connection,
                                                 std::string_view avrdudeText, THost host) {
    const TUsbProgrammer* programmer = FindProgrammer(connection.Programmer);
    if (programmer == nullptr) {
        return std::nullopt;
    }
    if (avrdudeText.find(programmer->NotFound) == std::string_view::npos) {
        return std::nullopt;
    }
    std::string message = "avrdude finds no " + std::string(programmer->Name) + " (programmer " +
                          connection.Programmer + ", USB id " + std::string(programmer->UsbIds) +
                          ")";
    switch (host) {
    case THost::Linux:
        return message + " that it may open" + LinuxAdvice(*programmer);
    case THost::Windows:
        return message + (programmer->Driver == TWindowsDriver::Hid ? "" : " that it may open") +
               WindowsAdvice(*programmer);
    case THost::Browser:
        break;
    }
    return message + ": check that it is plugged in";
}

} // namespace vardel
