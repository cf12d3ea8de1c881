#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace vardel::test {

// A stand-in for /sys and /dev in a folder of the test's own, laid out as the kernel lays them
// out for USB serial adapters: the USB devices under sys/devices with their attribute files,
// each tty in sys/class/tty as a relative link to its folder, the tty's device link back to the
// driver's device, and the device files in dev.
class StandInSysfs {
public:
    explicit StandInSysfs(const std::filesystem::path& folder);

    // A USB device at `port` of a PC's USB hub ("1-2") with the attribute files it has
    // (idVendor, idProduct, manufacturer, product, serial): each holds its text and a newline.
    // Returns its folder below sys.
    std::filesystem::path AddUsbDevice(const std::string& port,
                                       const std::map<std::string, std::string>& files);

    // A usb-serial driver's port (FTDI, CH340, CP210x): the port's device INTERFACE/ttyUSBn
    // ("1-2:1.0"), with the tty below it.
    void AddUsbSerialTty(const std::filesystem::path& device, const std::string& interface,
                         const std::string& name);

    // A USB modem's port (CDC ACM: an Arduino Uno, a board with native USB): the tty right below
    // the interface.
    void AddAcmTty(const std::filesystem::path& device, const std::string& interface,
                   const std::string& name);

    // A file in dev only, as for a device the kernel tree does not describe.
    void AddDeviceFile(const std::string& name);

    [[nodiscard]] const std::filesystem::path& Sys() const { return sys_; }
    [[nodiscard]] const std::filesystem::path& Dev() const { return dev_; }

private:
    void AddTty(const std::filesystem::path& parent, const std::string& name);

    std::filesystem::path sys_;
    std::filesystem::path dev_;
};

} // namespace vardel::test
