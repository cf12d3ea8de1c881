// avrdude's programmer and part lists, as the windows offer them, from the texts avrdude 7.1
// prints.
#include "board/AvrdudeLists.h"

#include <gtest/gtest.h>

namespace vardel {
namespace {

constexpr auto kProgrammers =
    "\nValid programmers are:\n"
    "  2232hio            = 2232hio based on FT2232H with buffer and LEDs\n"
    "  arduino            = Arduino for bootloader using STK500 v1 protocol\n"
    "  usbasp             = USBasp, http://www.fischl.de/usbasp/\n"
    "  wiring             = Wiring for bootloader using STK500 v2 protocol\n";

// What avrdude -c '*/s' prints: its configuration entries with their connection types.
constexpr auto kConfiguration = "#       connection_type = parallel | serial | usb | spi\n"
                                "programmer\n"
                                "    id                     = \"wiring\";\n"
                                "    connection_type        = serial;\n"
                                ";\n"
                                "programmer\n"
                                "    id                     = \"usbasp\";\n"
                                "    connection_type        = usb;\n"
                                ";\n"
                                "programmer\n"
                                "    id                     = \"arduino\", \"arduino_too\";\n"
                                "    connection_type        = serial;\n"
                                ";\n";

TEST(AvrdudeLists, EntriesAreTheIndentedLines) {
    const auto parts = AvrdudeEntries("\nValid parts are:\n  uc3a0512   = AT32UC3A0512\n"
                                      "  m328p      = ATmega328P\n  bad line\n");
    EXPECT_EQ(parts,
              (std::vector<TAvrdudeEntry>{{"uc3a0512", "AT32UC3A0512"}, {"m328p", "ATmega328P"}}));
}

TEST(AvrdudeLists, SerialProgrammersComeFirstInAvrdudesOrder) {
    const auto serial = SerialProgrammerIds(kConfiguration);
    EXPECT_EQ(serial, (std::vector<std::string>{"wiring", "arduino", "arduino_too"}));
    const auto ordered = SerialFirst(AvrdudeEntries(kProgrammers), serial);
    std::vector<std::string> ids;
    ids.reserve(ordered.size());
    for (const auto& entry : ordered) {
        ids.push_back(entry.Id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"arduino", "wiring", "2232hio", "usbasp"}));
    EXPECT_EQ(ordered.front().Description, "Arduino for bootloader using STK500 v1 protocol");
}

} // namespace
} // namespace vardel
