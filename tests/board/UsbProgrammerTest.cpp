// The message for a USB programmer that avrdude does not find, on the texts avrdude 7.1 really
// writes with no programmer plugged in: Debian's avrdude on Linux, and the bundled avrdude.exe
// under Wine.
#include "board/UsbProgrammer.h"

#include "board/AvrdudeCommand.h"
#include "board/AvrdudeOutput.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vardel {
namespace {

TBoardConnection Usb(const char* programmer) {
    return {programmer, "usb", "m328p", std::nullopt};
}

constexpr auto kDone = "\navrdude done.  Thank you.\n\n";

// What avrdude's libusb-0.1 backend says with -v when it finds no such device.
std::string Libusb0NotFound(const std::string& ids) {
    return "avrdude: usbdev_open(): did not find any USB device \"usb\" (0x" + ids.substr(0, 4) +
           ":0x" + ids.substr(5) + ")\n";
}

std::string NotOpened(const std::string& programmer) {
    return "avrdude error: unable to open programmer " + programmer + " on port usb\n" + kDone;
}

// What avrdude writes for a programmer of the JTAGICE3 family that it does not find through
// hidapi: each product id tried, then all of them.
std::string HidNotFound(const std::string& programmer, const std::string& pids) {
    return "avrdude error: no device found matching VID 0x03eb and PID list: " + pids + "\n" +
           NotOpened(programmer);
}

struct TextCase {
    const char* name;
    const char* programmer;
    THost host;
    std::string log;       // avrdude's standard error
    std::string beginning; // of the message; empty: none
};

class UsbProgrammerText : public testing::TestWithParam<TextCase> {};

TEST_P(UsbProgrammerText, NamesTheProgrammerAvrdudeDidNotFind) {
    const auto& row = GetParam();
    const auto message = UsbProgrammerNotFound(Usb(row.programmer), row.log, row.host);
    if (row.beginning.empty()) {
        EXPECT_EQ(message, std::nullopt);
    } else {
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(message->substr(0, row.beginning.size()), row.beginning) << *message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UsbProgrammerText,
    testing::Values(
        // Found on neither system.
        TextCase{"UsbaspLinux", "usbasp", THost::Linux,
                 "avrdude error: cannot find USB device with vid=0x16c0 pid=0x5dc "
                 "vendor='www.fischl.de' product='USBasp'\n" +
                     NotOpened("usbasp"),
                 "avrdude finds no USBasp (programmer usbasp, USB id 16C0:05DC) that it may open"},
        TextCase{"UsbaspCloneWindows", "usbasp-clone", THost::Windows,
                 "avrdude error: cannot find USB device with vid=0x16c0 pid=0x5dc\n" +
                     NotOpened("usbasp-clone"),
                 "avrdude finds no USBasp (programmer usbasp-clone, USB id 16C0:05DC) that it "
                 "may open"},
        TextCase{"UsbtinyLinux", "usbtiny", THost::Linux,
                 "avrdude error: cannot find USBtiny device (0x1781/0xc9f)\n" +
                     NotOpened("usbtiny"),
                 "avrdude finds no USBtinyISP (programmer usbtiny, USB id 1781:0C9F)"},
        TextCase{"AtmelIceWindows", "atmelice_isp", THost::Windows,
                 "avrdude warning: USB device with VID: 0x03eb and PID: 0x2141 not found\n" +
                     HidNotFound("atmelice_isp", "0x2141"),
                 "avrdude finds no Atmel-ICE (programmer atmelice_isp, USB id 03EB:2141):"},
        TextCase{"Jtag3Linux", "jtag3isp", THost::Linux,
                 "avrdude warning: USB device with VID: 0x03eb and PID: 0x2110 not found\n"
                 "avrdude warning: USB device with VID: 0x03eb and PID: 0x2140 not found\n" +
                     HidNotFound("jtag3isp", "0x2110, 0x2140"),
                 "avrdude finds no JTAGICE3 (programmer jtag3isp, USB id 03EB:2110 or "
                 "03EB:2140)"},
        TextCase{"XplainedProWindows", "xplainedpro_updi", THost::Windows,
                 "avrdude warning: USB device with VID: 0x03eb and PID: 0x2111 not found\n" +
                     HidNotFound("xplainedpro_updi", "0x2111"),
                 "avrdude finds no Xplained Pro board (programmer xplainedpro_updi, USB id "
                 "03EB:2111)"},
        TextCase{"XplainedMiniLinux", "xplainedmini", THost::Linux,
                 "avrdude warning: USB device with VID: 0x03eb and PID: 0x2145 not found\n" +
                     HidNotFound("xplainedmini", "0x2145"),
                 "avrdude finds no Xplained Mini board (programmer xplainedmini, USB id "
                 "03EB:2145)"},
        TextCase{"PowerDebuggerWindows", "powerdebugger_isp", THost::Windows,
                 "avrdude warning: USB device with VID: 0x03eb and PID: 0x2144 not found\n" +
                     HidNotFound("powerdebugger_isp", "0x2144"),
                 "avrdude finds no Power Debugger (programmer powerdebugger_isp, USB id "
                 "03EB:2144)"},
        TextCase{"CuriosityNanoLinux", "pkobn_updi", THost::Linux,
                 "avrdude warning: USB device with VID: 0x03eb and PID: 0x2175 not found\n" +
                     HidNotFound("pkobn_updi", "0x2175"),
                 "avrdude finds no Curiosity Nano board (programmer pkobn_updi, USB id "
                 "03EB:2175)"},
        // On Windows avrdude also asks for the PIC mode's ids, and names the last vendor id.
        TextCase{"Pickit4Windows", "pickit4_isp", THost::Windows,
                 "avrdude warning: USB device with VID: 0x03eb and PID: 0x2177 not found\n"
                 "avrdude warning: USB device with VID: 0x03eb and PID: 0x2178 not found\n"
                 "avrdude warning: USB device with VID: 0x03eb and PID: 0x2179 not found\n"
                 "avrdude warning: USB device with VID: 0x04d8 and PID: 0x9012 not found\n"
                 "avrdude warning: USB device with VID: 0x04d8 and PID: 0x9017 not found\n"
                 "avrdude error: no device found matching VID 0x04d8 and PID list: 0x2177, "
                 "0x2178, 0x2179\n" +
                     NotOpened("pickit4_isp"),
                 "avrdude finds no PICkit 4 in AVR mode (programmer pickit4_isp, USB id "
                 "03EB:2177, 03EB:2178 or 03EB:2179)"},
        TextCase{"SnapLinux", "snap_updi", THost::Linux,
                 "avrdude warning: USB device with VID: 0x03eb and PID: 0x2180 not found\n"
                 "avrdude warning: USB device with VID: 0x03eb and PID: 0x217f not found\n"
                 "avrdude warning: USB device with VID: 0x03eb and PID: 0x2181 not found\n"
                 "avrdude error: no device found matching VID 0x04d8 and PID list: 0x2180, "
                 "0x217f, 0x2181\n" +
                     NotOpened("snap_updi"),
                 "avrdude finds no MPLAB Snap in AVR mode (programmer snap_updi, USB id "
                 "03EB:2180, 03EB:217F or 03EB:2181)"},
        TextCase{"Pickit2Windows", "pickit2", THost::Windows,
                 "avrdude error: cannot find PICkit2 with vid=0x4d8 pid=0x33\n" +
                     NotOpened("pickit2"),
                 "avrdude finds no PICkit 2 (programmer pickit2, USB id 04D8:0033):"},
        TextCase{"TeensyLinux", "teensy", THost::Linux,
                 "avrdude error: cannot find device with Teensy bootloader (16C0:0478)\n" +
                     NotOpened("teensy"),
                 "avrdude finds no Teensy boot loader (programmer teensy, USB id 16C0:0478)"},
        // Debian's avrdude reaches these through libusb-0.1, which says what it missed with -v.
        TextCase{"AvrispMkIILinux", "avrispmkII", THost::Linux,
                 Libusb0NotFound("03eb:2104") + NotOpened("avrispmkII"),
                 "avrdude finds no AVRISP mkII (programmer avrispmkII, USB id 03EB:2104)"},
        TextCase{"AvrispMkIIAnyCaseLinux", "avrispmkii", THost::Linux,
                 Libusb0NotFound("03eb:2104") + NotOpened("avrispmkii"),
                 "avrdude finds no AVRISP mkII (programmer avrispmkii, USB id 03EB:2104)"},
        TextCase{"Stk600Linux", "stk600", THost::Linux,
                 Libusb0NotFound("03eb:2106") + NotOpened("stk600"),
                 "avrdude finds no STK600 (programmer stk600, USB id 03EB:2106)"},
        TextCase{"JtagMkIILinux", "jtag2isp", THost::Linux,
                 Libusb0NotFound("03eb:2103") + NotOpened("jtag2isp"),
                 "avrdude finds no JTAGICE mkII (programmer jtag2isp, USB id 03EB:2103)"},
        TextCase{"DragonLinux", "dragon_isp", THost::Linux,
                 Libusb0NotFound("03eb:2107") + NotOpened("dragon_isp"),
                 "avrdude finds no AVR Dragon (programmer dragon_isp, USB id 03EB:2107)"},

        // avrdude.exe has no libusb-0.1: what it cannot drive is not "not found".
        TextCase{"UsbtinyWindows", "usbtiny", THost::Windows,
                 "avrdude error: no usb support; please compile again with libusb installed\n" +
                     NotOpened("usbtiny"),
                 ""},
        TextCase{"AvrispMkIIWindows", "avrispmkII", THost::Windows,
                 "avrdude error: avrdude was compiled without usb support\n" +
                     NotOpened("avrispmkII"),
                 ""},
        TextCase{"JtagMkIIWindows", "jtag2", THost::Windows,
                 "avrdude was compiled without usb support\n" + NotOpened("jtag2"), ""},
        // The avrdude.exe of the bundle before it had its USB libraries.
        TextCase{"UsbaspWithoutLibusb", "usbasp", THost::Windows,
                 "avrdude error: no usb support; please compile again with libusb installed\n" +
                     NotOpened("usbasp"),
                 ""},
        TextCase{"AtmelIceWithoutHidapi", "atmelice", THost::Windows,
                 "avrdude error: was compiled without USB or HIDAPI support\n" +
                     NotOpened("atmelice"),
                 ""},
        TextCase{"TeensyWithoutHidapi", "teensy", THost::Windows,
                 "avrdude error: no HID support; please compile again with libhidapi installed\n" +
                     NotOpened("teensy"),
                 ""},
        // Found, but it does not answer, or is in the wrong mode (as avrdude's sources say it).
        TextCase{"DragonFoundSilent", "dragon_isp", THost::Linux,
                 "avrdude error: unable to sync with the AVR Dragon in ISP mode\n" +
                     NotOpened("dragon_isp"),
                 ""},
        TextCase{"SnapInPicMode", "snap_isp", THost::Linux,
                 "\navrdude error: MPLAB SNAP in PIC mode detected!\n"
                 "        Use MPLAB X or Microchip Studio to switch to AVR mode\n\n" +
                     NotOpened("snap_isp"),
                 ""},
        TextCase{"AtmelIceOnASerialPort", "atmelice_isp", THost::Linux,
                 "avrdude error: JTAGICE3/EDBG port names must start with usb\n"
                 "avrdude error: unable to open programmer atmelice_isp on port COM5\n" +
                     std::string(kDone),
                 ""},
        // Not a USB programmer.
        TextCase{"Serial", "arduino", THost::Linux,
                 "avrdude OS error: cannot open port /dev/ttyUSB0: No such file or directory\n"
                 "avrdude error: unable to open programmer arduino on port /dev/ttyUSB0\n" +
                     std::string(kDone),
                 ""}),
    test::CaseName());

struct AdviceCase {
    const char* name;
    const char* programmer;
    THost host;
    std::string log;
    std::string message;
};

class UsbProgrammerAdvice : public testing::TestWithParam<AdviceCase> {};

TEST_P(UsbProgrammerAdvice, SaysWhatToCheckOnTheHost) {
    const auto& row = GetParam();
    EXPECT_EQ(UsbProgrammerNotFound(Usb(row.programmer), row.log, row.host), row.message);
}

constexpr auto kUsbaspLog =
    "avrdude error: cannot find USB device with vid=0x16c0 pid=0x5dc vendor='www.fischl.de' "
    "product='USBasp'\n"
    "avrdude error: unable to open programmer usbasp on port usb\n"
    "\navrdude done.  Thank you.\n\n";

INSTANTIATE_TEST_SUITE_P(
    Table, UsbProgrammerAdvice,
    testing::Values(
        AdviceCase{"ListedInAvrdudesUdevRules", "usbasp", THost::Linux, kUsbaspLog,
                   "avrdude finds no USBasp (programmer usbasp, USB id 16C0:05DC) that it may "
                   "open: check that it is plugged in; avrdude's udev rule (60-avrdude.rules) "
                   "lets whoever is logged in at the local desktop open it, once it is plugged "
                   "in again after avrdude was installed; for other logins (over ssh, say) a "
                   "udev rule or group of yours has to give the permission"},
        AdviceCase{"NotInAvrdudesUdevRules", "pickit2", THost::Linux,
                   "avrdude error: cannot find PICkit2 with vid=0x4d8 pid=0x33\n" +
                       NotOpened("pickit2"),
                   "avrdude finds no PICkit 2 (programmer pickit2, USB id 04D8:0033) that it may "
                   "open: check that it is plugged in, and that a udev rule or group of yours "
                   "gives you the permission to open it (avrdude's udev rules do not list it)"},
        AdviceCase{"WinUsbDriver", "usbasp", THost::Windows, kUsbaspLog,
                   "avrdude finds no USBasp (programmer usbasp, USB id 16C0:05DC) that it may "
                   "open: check that it is plugged in and has the WinUSB driver (install it with "
                   "a driver tool such as Zadig); a libusb0 or libusbK driver serves only where "
                   "libusbK.dll is installed"},
        AdviceCase{"HidNeedsNoDriver", "atmelice_isp", THost::Windows,
                   HidNotFound("atmelice_isp", "0x2141"),
                   "avrdude finds no Atmel-ICE (programmer atmelice_isp, USB id 03EB:2141): "
                   "check that it is plugged in; it is a HID device, which Windows' own driver "
                   "serves, so it needs no driver to be installed"},
        // An avrdude.exe built with libusb-win32, which the bundle does not have.
        AdviceCase{"Libusb0Driver", "usbtiny", THost::Windows,
                   "avrdude error: cannot find USBtiny device (0x1781/0xc9f)\n" +
                       NotOpened("usbtiny"),
                   "avrdude finds no USBtinyISP (programmer usbtiny, USB id 1781:0C9F) that it "
                   "may open: check that it is plugged in and has the libusb-win32 (libusb0) "
                   "driver (install it with a driver tool such as Zadig)"},
        AdviceCase{"Browser", "usbasp", THost::Browser, kUsbaspLog,
                   "avrdude finds no USBasp (programmer usbasp, USB id 16C0:05DC): check that it "
                   "is plugged in"}),
    test::CaseName());

// A USBasp that is there but may not be opened: avrdude says so (in the words of avrdude's
// sources) before it says it found none, and the failure's message is the programmer's, not the
// advice for a serial port.
TEST(UsbProgrammerFailure, IsTheMessageOfTheRun) {
    const std::string log =
        std::string("avrdude warning: cannot open USB device: Permission denied\n") + kUsbaspLog;
    TAvrdudeOutput output(kWriteProgressBars);
    output.Add(log, std::chrono::milliseconds(0));
    TResolvedConnection usbasp;
    usbasp.Connection = Usb("usbasp");
    usbasp.Programmer = {"usbasp", "usbasp", false, "usb"};
    const std::string message = output.FailureMessage(usbasp, 1);
    EXPECT_EQ(message, UsbProgrammerNotFound(Usb("usbasp"), log, kThisHost));
    EXPECT_EQ(message.find("dialout"), std::string::npos) << message;
}

} // namespace
} // namespace vardel
