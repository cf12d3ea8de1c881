#include "StandInSysfs.h"

#include "TempDir.h"

namespace vardel::test {
namespace {

namespace fs = std::filesystem;

// The controller and hub every stand-in device hangs under, as a PC's xHCI controller has them.
constexpr const char* kHub = "devices/pci0000:00/0000:00:14.0/usb1";

} // namespace

StandInSysfs::StandInSysfs(const fs::path& folder)
    : sys_(folder / "sys")
    , dev_(folder / "dev") {
    fs::create_directories(sys_ / kHub);
    fs::create_directories(sys_ / "class" / "tty");
    fs::create_directories(dev_);
    // The hub is a USB device too: the nearest one above a tty is the adapter.
    WriteFile(sys_ / kHub / "idVendor", "1d6b\n");
    WriteFile(sys_ / kHub / "product", "xHCI Host Controller\n");
}

fs::path StandInSysfs::AddUsbDevice(const std::string& port,
                                    const std::map<std::string, std::string>& files) {
    fs::path device = fs::path(kHub) / port;
    fs::create_directories(sys_ / device);
    for (const auto& [name, text] : files) {
        WriteFile(sys_ / device / name, text + "\n");
    }
    return device;
}

void StandInSysfs::AddUsbSerialTty(const fs::path& device, const std::string& interface,
                                   const std::string& name) {
    AddTty(device / interface / name, name);
}

void StandInSysfs::AddAcmTty(const fs::path& device, const std::string& interface,
                             const std::string& name) {
    AddTty(device / interface, name);
}

void StandInSysfs::AddDeviceFile(const std::string& name) {
    WriteFile(dev_ / name, "");
}

// The tty's folder PARENT/tty/NAME, its entry in class/tty and its device link back to the
// parent, relative links as the kernel makes them, and its device file.
void StandInSysfs::AddTty(const fs::path& parent, const std::string& name) {
    const fs::path tty = parent / "tty" / name;
    fs::create_directories(sys_ / tty);
    fs::create_directory_symlink("../.." / tty, sys_ / "class" / "tty" / name);
    fs::create_directory_symlink("../../.." / parent.filename(), sys_ / tty / "device");
    AddDeviceFile(name);
}

} // namespace vardel::test
