// The Board dialog's lists as the user meets them: the controller's usual chips first, the one
// port chosen, built-in ports last.
#include "board/BoardSetup.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vardel {
namespace {

// Reduces the entries to their ids in the order given, so that one EXPECT_EQ compares a whole
// ordering.
std::vector<std::string> Ids(const std::vector<TAvrdudeEntry>& entries) {
    std::vector<std::string> ids;
    ids.reserve(entries.size());
    for (const auto& entry : entries) {
        ids.push_back(entry.Id);
    }
    return ids;
}

// The usual chips come out in an order of their own, m328p, m168, m2560, m1284p, whatever their
// places in the input; the rest follow as they came. Sorting the rest by id would put t85 before
// uc3a0512 and fail here.
TEST(BoardSetup, PutsTheUsualChipsFirst) {
    const std::vector<TAvrdudeEntry> parts{{"uc3a0512", "AT32UC3A0512"}, {"m1284p", "ATmega1284P"},
                                           {"m328p", "ATmega328P"},      {"t85", "ATtiny85"},
                                           {"m2560", "ATmega2560"},      {"m168", "ATmega168"}};
    EXPECT_EQ(Ids(UsualPartsFirst(parts)),
              (std::vector<std::string>{"m328p", "m168", "m2560", "m1284p", "uc3a0512", "t85"}));
}

struct PortCase {
    const char* name;
    std::vector<TSerialPort> ports;
    std::vector<std::string> order;
    // Empty unless exactly one port has a device description: between two adapters no choice is
    // made, and a lone built-in port is not chosen either.
    std::optional<std::string> chosen;
};

class PortChoosing : public testing::TestWithParam<PortCase> {};

TEST_P(PortChoosing, PutsBuiltInPortsLastAndChoosesTheOneBoard) {
    const TPortChoice choice = PortChoice(GetParam().ports);
    std::vector<std::string> order;
    for (const auto& port : choice.Ports) {
        order.push_back(port.Name);
    }
    EXPECT_EQ(order, GetParam().order);
    EXPECT_EQ(choice.Chosen, GetParam().chosen);
}

// A built-in port is here one whose description is empty. COM5 before COM1 shows that the
// description decides the order, not the number; two described ports keep the order they came in.
INSTANTIATE_TEST_SUITE_P(
    Table, PortChoosing,
    testing::Values(PortCase{"OneAdapterBesideBuiltIn",
                             {{"/dev/ttyS0", ""}, {"/dev/ttyUSB0", "FT232R USB UART"}},
                             {"/dev/ttyUSB0", "/dev/ttyS0"},
                             "/dev/ttyUSB0"},
                    PortCase{
                        "TwoAdapters",
                        {{"/dev/ttyACM0", "Arduino Mega"}, {"/dev/ttyUSB0", "FT232R USB UART"}},
                        {"/dev/ttyACM0", "/dev/ttyUSB0"},
                        std::nullopt},
                    PortCase{"ComWithoutDeviceName",
                             {{"COM1", ""}, {"COM5", "USB-SERIAL CH340 (COM5)"}},
                             {"COM5", "COM1"},
                             "COM5"},
                    PortCase{"OnlyBuiltIn", {{"COM1", ""}}, {"COM1"}, std::nullopt},
                    PortCase{"None", {}, {}, std::nullopt}),
    test::CaseName());

} // namespace
} // namespace vardel
