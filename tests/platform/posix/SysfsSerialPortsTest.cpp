// The USB serial ports of a stand-in device tree laid out as the kernel lays out /sys and /dev.
#include "platform/posix/SysfsSerialPorts.h"

#include "support/SerialPortPrint.h"
#include "support/StandInSysfs.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vardel {
namespace {

namespace fs = std::filesystem;

class SysfsSerialPorts : public testing::Test {
protected:
    std::vector<TSerialPort> Found() const { return SerialPortsUnder(tree.Sys(), tree.Dev()); }

    std::string DevicePath(const std::string& name) const { return (tree.Dev() / name).string(); }

    test::TempDir dir;
    test::StandInSysfs tree{dir.Path()};
};

TEST_F(SysfsSerialPorts, UsbSerialAdapterIsNamedByMakerProductAndSerialNumber) {
    const fs::path ftdi = tree.AddUsbDevice("1-2", {{"idVendor", "0403"},
                                                    {"idProduct", "6001"},
                                                    {"manufacturer", "FTDI"},
                                                    {"product", "FT232R USB UART"},
                                                    {"serial", "A1B2C3"}});
    tree.AddUsbSerialTty(ftdi, "1-2:1.0", "ttyUSB0");
    EXPECT_EQ(Found(),
              (std::vector<TSerialPort>{{DevicePath("ttyUSB0"), "FTDI FT232R USB UART (A1B2C3)"}}));
}

TEST_F(SysfsSerialPorts, UsbModemIsNamedByItsDevice) {
    // An Arduino Uno's 16U2 names its maker and serial number, but no product.
    const fs::path uno = tree.AddUsbDevice("1-3", {{"idVendor", "2341"},
                                                   {"idProduct", "0043"},
                                                   {"manufacturer", "Arduino (www.arduino.cc)"},
                                                   {"serial", "75735353038351F0E1C1"}});
    tree.AddAcmTty(uno, "1-3:1.0", "ttyACM0");
    EXPECT_EQ(Found(),
              (std::vector<TSerialPort>{
                  {DevicePath("ttyACM0"), "Arduino (www.arduino.cc) (75735353038351F0E1C1)"}}));
}

TEST_F(SysfsSerialPorts, DeviceWithoutNamesIsNamedByItsIds) {
    // Many CH340 adapters name nothing but their product, some not even that.
    const fs::path named = tree.AddUsbDevice(
        "1-4", {{"idVendor", "1a86"}, {"idProduct", "7523"}, {"product", "USB Serial"}});
    const fs::path unnamed =
        tree.AddUsbDevice("1-5", {{"idVendor", "1a86"}, {"idProduct", "7523"}});
    tree.AddUsbSerialTty(named, "1-4:1.0", "ttyUSB0");
    tree.AddUsbSerialTty(unnamed, "1-5:1.0", "ttyUSB1");
    EXPECT_EQ(Found(), (std::vector<TSerialPort>{{DevicePath("ttyUSB0"), "USB Serial"},
                                                 {DevicePath("ttyUSB1"), "USB device 1a86:7523"}}));
}

TEST_F(SysfsSerialPorts, EveryPortOfADeviceWithTwoIsListedWithTheDevice) {
    const fs::path dual = tree.AddUsbDevice("1-6", {{"idVendor", "0403"},
                                                    {"idProduct", "6010"},
                                                    {"manufacturer", "FTDI"},
                                                    {"product", "Dual RS232-HS"}});
    tree.AddUsbSerialTty(dual, "1-6:1.0", "ttyUSB0");
    tree.AddUsbSerialTty(dual, "1-6:1.1", "ttyUSB1");
    EXPECT_EQ(Found(), (std::vector<TSerialPort>{{DevicePath("ttyUSB0"), "FTDI Dual RS232-HS"},
                                                 {DevicePath("ttyUSB1"), "FTDI Dual RS232-HS"}}));
}

TEST_F(SysfsSerialPorts, PortsAreInTheOrderOfTheirNumbers) {
    for (const char* name : {"ttyUSB10", "ttyACM1", "ttyUSB2", "ttyACM0"}) {
        tree.AddDeviceFile(name);
    }
    EXPECT_EQ(Found(), (std::vector<TSerialPort>{{DevicePath("ttyACM0"), ""},
                                                 {DevicePath("ttyACM1"), ""},
                                                 {DevicePath("ttyUSB2"), ""},
                                                 {DevicePath("ttyUSB10"), ""}}));
}

TEST_F(SysfsSerialPorts, OnlyUsbSerialDeviceFilesThatExistAreListed) {
    // A port the kernel knows but whose device file is gone (unplugged a moment ago), the
    // built-in and virtual terminals, and names that only begin like a port.
    const fs::path gone = tree.AddUsbDevice("1-7", {{"idVendor", "10c4"}, {"idProduct", "ea60"}});
    tree.AddUsbSerialTty(gone, "1-7:1.0", "ttyUSB3");
    fs::remove(tree.Dev() / "ttyUSB3");
    for (const char* name : {"ttyS0", "tty1", "ttyUSB", "ttyACMx", "ttyUSB0.lock", "ttyACM0"}) {
        tree.AddDeviceFile(name);
    }
    fs::create_directory(tree.Dev() / "ttyUSB4");
    EXPECT_EQ(Found(), (std::vector<TSerialPort>{{DevicePath("ttyACM0"), ""}}));
}

TEST_F(SysfsSerialPorts, ControlCharactersOfADeviceStringAreSpacesAndEdgesTrimmed) {
    const fs::path odd = tree.AddUsbDevice("1-8", {{"idVendor", "0403"},
                                                   {"manufacturer", "  Maker\t"},
                                                   {"product", "Odd\x1b[2Jname"},
                                                   {"serial", "S1 "}});
    tree.AddUsbSerialTty(odd, "1-8:1.0", "ttyUSB0");
    EXPECT_EQ(Found(),
              (std::vector<TSerialPort>{{DevicePath("ttyUSB0"), "Maker Odd [2Jname (S1)"}}));
}

TEST_F(SysfsSerialPorts, NoPortOrNoFoldersListNothing) {
    EXPECT_TRUE(Found().empty());
    EXPECT_TRUE(SerialPortsUnder(dir.Path() / "no-sys", dir.Path() / "no-dev").empty());
}

TEST_F(SysfsSerialPorts, PortTheTreeDoesNotDescribeIsListedWithoutDescription) {
    tree.AddDeviceFile("ttyUSB0");
    EXPECT_EQ(Found(), (std::vector<TSerialPort>{{DevicePath("ttyUSB0"), ""}}));
    EXPECT_EQ(SerialPortsUnder(dir.Path() / "no-sys", tree.Dev()), Found());
}

} // namespace
} // namespace vardel
