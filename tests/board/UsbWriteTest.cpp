// vardel-eep write through Debian's avrdude with each kind of USB programmer and none plugged
// in: it gives up by itself, in time, with exit code 1 and the message that names the programmer.
#include "ProgramRun.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace vardel {
namespace {

struct UsbWriteCase {
    const char* name;
    const char* programmer;
    std::vector<std::string> usbIds; // "vvvv:pppp" as the kernel lists them
    std::string named;               // the part of the message that names it
};

std::string ReadWord(const std::filesystem::path& path) {
    const std::string text = test::ReadFile(path);
    return text.substr(0, text.find('\n'));
}

// Whether a device with one of the ids is plugged in: a write would then reach a real board.
bool Plugged(const std::vector<std::string>& usbIds) {
    std::error_code error;
    for (const auto& device : std::filesystem::directory_iterator("/sys/bus/usb/devices", error)) {
        if (!std::filesystem::exists(device.path() / "idProduct")) {
            continue;
        }
        const std::string id =
            ReadWord(device.path() / "idVendor") + ":" + ReadWord(device.path() / "idProduct");
        for (const auto& wanted : usbIds) {
            if (id == wanted) {
                return true;
            }
        }
    }
    return false;
}

class UsbWrite : public testing::TestWithParam<UsbWriteCase> {
protected:
    test::TempDir dir;
    test::WorkingDirectory cwd{dir.Path()};
};

TEST_P(UsbWrite, WithNoProgrammerPluggedInEndsWithItsMessage) {
    const auto& row = GetParam();
    if (Plugged(row.usbIds)) {
        GTEST_SKIP() << "a " << row.programmer << " is plugged in";
    }
    const auto result = test::RunProgram(
        {"/usr/bin/env", "XDG_STATE_HOME=" + (dir.Path() / "state").string(), VARDEL_EEP, "write",
         "--programmer", row.programmer, "--port", "usb", "--part", "m328p"});
    ASSERT_TRUE(result.ended);
    EXPECT_LT(result.elapsed, std::chrono::seconds(20));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err.rfind("vardel-eep: " + row.named, 0), 0U) << result.err;
    EXPECT_NE(result.err.find("check that it is plugged in"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("udev rule"), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, UsbWrite,
    testing::Values(
        UsbWriteCase{"Usbasp",
                     "usbasp",
                     {"16c0:05dc"},
                     "avrdude finds no USBasp (programmer usbasp, USB id 16C0:05DC)"},
        UsbWriteCase{"Usbtiny",
                     "usbtiny",
                     {"1781:0c9f"},
                     "avrdude finds no USBtinyISP (programmer usbtiny, USB id 1781:0C9F)"},
        UsbWriteCase{"AtmelIce",
                     "atmelice_isp",
                     {"03eb:2141"},
                     "avrdude finds no Atmel-ICE (programmer atmelice_isp, USB id 03EB:2141)"},
        UsbWriteCase{"Jtag3",
                     "jtag3isp",
                     {"03eb:2110", "03eb:2140"},
                     "avrdude finds no JTAGICE3 (programmer jtag3isp, USB id 03EB:2110 or "
                     "03EB:2140)"},
        UsbWriteCase{"Pickit4",
                     "pickit4_isp",
                     {"03eb:2177", "03eb:2178", "03eb:2179"},
                     "avrdude finds no PICkit 4 in AVR mode (programmer pickit4_isp, USB id "
                     "03EB:2177, 03EB:2178 or 03EB:2179)"},
        UsbWriteCase{"Pickit2",
                     "pickit2",
                     {"04d8:0033"},
                     "avrdude finds no PICkit 2 (programmer pickit2, USB id 04D8:0033)"},
        UsbWriteCase{"Teensy",
                     "teensy",
                     {"16c0:0478"},
                     "avrdude finds no Teensy boot loader (programmer teensy, USB id 16C0:0478)"},
        UsbWriteCase{"AvrispMkII",
                     "avrispmkII",
                     {"03eb:2104"},
                     "avrdude finds no AVRISP mkII (programmer avrispmkII, USB id 03EB:2104)"},
        UsbWriteCase{"Dragon",
                     "dragon_isp",
                     {"03eb:2107"},
                     "avrdude finds no AVR Dragon (programmer dragon_isp, USB id 03EB:2107)"}),
    test::CaseName());

} // namespace
} // namespace vardel
