// The order of port names, and the COM ports with the names their devices have.
#include "platform/SerialPortList.h"

#include "support/CaseName.h"
#include "support/SerialPortPrint.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vardel {
namespace {

struct OrderCase {
    const char* name;
    const char* before;
    const char* after;
};

class PortOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(PortOrder, FirstComesBeforeSecondAndNotTheOtherWay) {
    EXPECT_TRUE(PortNameBefore(GetParam().before, GetParam().after));
    EXPECT_FALSE(PortNameBefore(GetParam().after, GetParam().before));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PortOrder,
    testing::Values(OrderCase{"NumbersAsNumbers", "COM2", "COM10"},
                    OrderCase{"NumbersOfOneLength", "COM3", "COM4"},
                    OrderCase{"ShorterName", "COM1", "COM10"},
                    OrderCase{"TheNameBeforeTheNumber", "/dev/ttyACM10", "/dev/ttyUSB0"},
                    OrderCase{"DevicePaths", "/dev/ttyUSB9", "/dev/ttyUSB10"},
                    OrderCase{"LeadingZerosAfterTheSameNumber", "COM01", "COM1"},
                    OrderCase{"NumberOverflowingAnInteger", "COM99999999999999999999",
                              "COM100000000000000000000"}),
    test::CaseName());

TEST(PortOrder, ANameIsNotBeforeItself) {
    EXPECT_FALSE(PortNameBefore("COM5", "COM5"));
    EXPECT_FALSE(PortNameBefore("", ""));
}

TEST(SortedPorts, OrdersByNameAndKeepsTheFirstOfEachName) {
    EXPECT_EQ(SortedPorts({{"COM10", "b"}, {"COM2", "a"}, {"COM10", "c"}, {"COM1", ""}}),
              (std::vector<TSerialPort>{{"COM1", ""}, {"COM2", "a"}, {"COM10", "b"}}));
}

struct ComPortsCase {
    const char* name;
    std::vector<std::string> listed;             // as the registry's value data come
    std::map<std::string, std::string> friendly; // by the PortName of each device's key
    std::vector<TSerialPort> expected;
};

class ComPorts : public testing::TestWithParam<ComPortsCase> {};

TEST_P(ComPorts, ListedPortsWithTheirDevicesNames) {
    EXPECT_EQ(NamedComPorts(GetParam().listed, GetParam().friendly), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ComPorts,
    testing::Values(
        ComPortsCase{"None", {}, {}, {}},
        // Wine's ports: made by its own device manager, with no device names.
        ComPortsCase{"WithoutFriendlyNames",
                     {"COM1", "COM11", "COM8"},
                     {},
                     {{"COM1", ""}, {"COM8", ""}, {"COM11", ""}}},
        ComPortsCase{"WithFriendlyNames",
                     {"COM5", "COM3"},
                     {{"COM3", "Communications Port (COM3)"}, {"COM5", "USB-SERIAL CH340 (COM5)"}},
                     {{"COM3", "Communications Port (COM3)"}, {"COM5", "USB-SERIAL CH340 (COM5)"}}},
        ComPortsCase{"SomeNamed",
                     {"COM4", "COM12"},
                     {{"COM12", "Silicon Labs CP210x USB to UART Bridge (COM12)"}},
                     {{"COM4", ""}, {"COM12", "Silicon Labs CP210x USB to UART Bridge (COM12)"}}},
        // A device of the Ports class that no serial driver lists (a printer port, a port whose
        // driver has not started) is not a COM port to pick.
        ComPortsCase{"NamedButNotListed",
                     {"COM3"},
                     {{"LPT1", "Printer Port (LPT1)"}, {"COM7", "USB Serial Port (COM7)"}},
                     {{"COM3", ""}}},
        ComPortsCase{"ListedTwice", {"COM5", "COM5"}, {}, {{"COM5", ""}}}),
    test::CaseName());

} // namespace
} // namespace vardel
