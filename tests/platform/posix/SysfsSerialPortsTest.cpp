// The USB serial ports of a stand-in device tree laid out as the kernel lays out /sys and /dev.
#include "platform/posix/SysfsSerialPorts.h"

#include "support/SerialPortPrint.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vardel {
namespace {

namespace fs = std::filesystem;

// The controller and hub every stand-in device hangs under, as a PC's xHCI controller has them.
constexpr const char* kHub = "devices/pci0000:00/0000:00:14.0/usb1";

class SysfsSerialPorts : public testing::Test {
protected:
    // A USB device at `port` of the hub ("1-2") with the attribute files it has: each holds its
    // text and a newline. Returns its folder under sys/devices.
    fs::path AddUsbDevice(const std::string& port,
                          const std::map<std::string, std::string>& files) {
        fs::path device = fs::path(kHub) / port;
        fs::create_directories(sys / device);
        for (const auto& [name, text] : files) {
            test::WriteFile(sys / device / name, text + "\n");
        }
        // The hub is a USB device too: the nearest one above a tty is the adapter.
        test::WriteFile(sys / kHub / "idVendor", "1d6b\n");
        test::WriteFile(sys / kHub / "product", "xHCI Host Controller\n");
        return device;
    }

    // A usb-serial driver's port (FTDI, CH340, CP210x): the port's device interface/ttyUSBn, with
    // the tty below it.
    void AddUsbSerialTty(const fs::path& device, const std::string& interface,
                         const std::string& name) {
        AddTty(device / interface / name, name);
    }

    // A USB modem's port (CDC ACM): the tty right below the interface.
    void AddAcmTty(const fs::path& device, const std::string& interface, const std::string& name) {
        AddTty(device / interface, name);
    }

    // The tty's folder PARENT/tty/NAME, its entry in class/tty and its device link back to the
    // parent, relative links as the kernel makes them, and its device file.
    void AddTty(const fs::path& parent, const std::string& name) {
        const fs::path tty = parent / "tty" / name;
        fs::create_directories(sys / tty);
        fs::create_directories(sys / "class" / "tty");
        fs::create_directory_symlink("../.." / tty, sys / "class" / "tty" / name);
        fs::create_directory_symlink("../../.." / parent.filename(), sys / tty / "device");
        AddDeviceFile(name);
    }

    void AddDeviceFile(const std::string& name) {
        fs::create_directories(dev);
        test::WriteFile(dev / name, "");
    }

    std::vector<TSerialPort> Found() const { return SerialPortsUnder(sys, dev); }

    std::string DevicePath(const std::string& name) const { return (dev / name).string(); }

    test::TempDir dir;
    const fs::path sys = dir.Path() / "sys";
    const fs::path dev = dir.Path() / "dev";
};

TEST_F(SysfsSerialPorts, UsbSerialAdapterIsNamedByMakerProductAndSerialNumber) {
    const fs::path ftdi = AddUsbDevice("1-2", {{"idVendor", "0403"},
                                               {"idProduct", "6001"},
                                               {"manufacturer", "FTDI"},
                                               {"product", "FT232R USB UART"},
                                               {"serial", "A1B2C3"}});
    AddUsbSerialTty(ftdi, "1-2:1.0", "ttyUSB0");
    EXPECT_EQ(Found(),
              (std::vector<TSerialPort>{{DevicePath("ttyUSB0"), "FTDI FT232R USB UART (A1B2C3)"}}));
}

TEST_F(SysfsSerialPorts, UsbModemIsNamedByItsDevice) {
    // An Arduino Uno's 16U2 names its maker and serial number, but no product.
    const fs::path uno = AddUsbDevice("1-3", {{"idVendor", "2341"},
                                              {"idProduct", "0043"},
                                              {"manufacturer", "Arduino (www.arduino.cc)"},
                                              {"serial", "75735353038351F0E1C1"}});
    AddAcmTty(uno, "1-3:1.0", "ttyACM0");
    EXPECT_EQ(Found(),
              (std::vector<TSerialPort>{
                  {DevicePath("ttyACM0"), "Arduino (www.arduino.cc) (75735353038351F0E1C1)"}}));
}

TEST_F(SysfsSerialPorts, DeviceWithoutNamesIsNamedByItsIds) {
    // Many CH340 adapters name nothing but their product, some not even that.
    const fs::path named = AddUsbDevice(
        "1-4", {{"idVendor", "1a86"}, {"idProduct", "7523"}, {"product", "USB Serial"}});
    const fs::path unnamed = AddUsbDevice("1-5", {{"idVendor", "1a86"}, {"idProduct", "7523"}});
    AddUsbSerialTty(named, "1-4:1.0", "ttyUSB0");
    AddUsbSerialTty(unnamed, "1-5:1.0", "ttyUSB1");
    EXPECT_EQ(Found(), (std::vector<TSerialPort>{{DevicePath("ttyUSB0"), "USB Serial"},
                                                 {DevicePath("ttyUSB1"), "USB device 1a86:7523"}}));
}

TEST_F(SysfsSerialPorts, EveryPortOfADeviceWithTwoIsListedWithTheDevice) {
    const fs::path dual = AddUsbDevice("1-6", {{"idVendor", "0403"},
                                               {"idProduct", "6010"},
                                               {"manufacturer", "FTDI"},
                                               {"product", "Dual RS232-HS"}});
    AddUsbSerialTty(dual, "1-6:1.0", "ttyUSB0");
    AddUsbSerialTty(dual, "1-6:1.1", "ttyUSB1");
    EXPECT_EQ(Found(), (std::vector<TSerialPort>{{DevicePath("ttyUSB0"), "FTDI Dual RS232-HS"},
                                                 {DevicePath("ttyUSB1"), "FTDI Dual RS232-HS"}}));
}

TEST_F(SysfsSerialPorts, PortsAreInTheOrderOfTheirNumbers) {
    for (const char* name : {"ttyUSB10", "ttyACM1", "ttyUSB2", "ttyACM0"}) {
        AddDeviceFile(name);
    }
    EXPECT_EQ(Found(), (std::vector<TSerialPort>{{DevicePath("ttyACM0"), ""},
                                                 {DevicePath("ttyACM1"), ""},
                                                 {DevicePath("ttyUSB2"), ""},
                                                 {DevicePath("ttyUSB10"), ""}}));
}

TEST_F(SysfsSerialPorts, OnlyUsbSerialDeviceFilesThatExistAreListed) {
    // A port the kernel knows but whose device file is gone (unplugged a moment ago), the
    // built-in and virtual terminals, and names that only begin like a port.
    const fs::path gone = AddUsbDevice("1-7", {{"idVendor", "10c4"}, {"idProduct", "ea60"}});
    AddUsbSerialTty(gone, "1-7:1.0", "ttyUSB3");
    fs::remove(dev / "ttyUSB3");
    for (const char* name : {"ttyS0", "tty1", "ttyUSB", "ttyACMx", "ttyUSB0.lock", "ttyACM0"}) {
        AddDeviceFile(name);
    }
    fs::create_directory(dev / "ttyUSB4");
    EXPECT_EQ(Found(), (std::vector<TSerialPort>{{DevicePath("ttyACM0"), ""}}));
}

TEST_F(SysfsSerialPorts, ControlCharactersOfADeviceStringAreSpacesAndEdgesTrimmed) {
    const fs::path odd = AddUsbDevice("1-8", {{"idVendor", "0403"},
                                              {"manufacturer", "  Maker\t"},
                                              {"product", "Odd\x1b[2Jname"},
                                              {"serial", "S1 "}});
    AddUsbSerialTty(odd, "1-8:1.0", "ttyUSB0");
    EXPECT_EQ(Found(),
              (std::vector<TSerialPort>{{DevicePath("ttyUSB0"), "Maker Odd [2Jname (S1)"}}));
}

TEST_F(SysfsSerialPorts, NoDeviceFolderOrTreeListsNothing) {
    EXPECT_TRUE(Found().empty());
    AddDeviceFile("ttyUSB0");
    EXPECT_EQ(Found(), (std::vector<TSerialPort>{{DevicePath("ttyUSB0"), ""}}));
}

} // namespace
} // namespace vardel
