#pragma once

// Connections as avrdude 7.1 resolves them, and the words it prints of the programmers that
// answer, for the board layer's tests.
#include "board/AvrdudeResolution.h"

#include <optional>
#include <string>
#include <vector>

namespace vardel::test {

// A resolved connection through a programmer of avrdude's, as -c NAME/St and -p NAME/St show it.
inline TResolvedConnection Resolved(const std::string& programmer, const std::string& type,
                                    bool bootLoader, const std::string& port,
                                    std::optional<std::int32_t> baud = std::nullopt,
                                    const std::string& part = "m328p",
                                    std::size_t eepromSize = 1024,
                                    const std::string& connectionType = "serial") {
    TResolvedConnection resolved;
    resolved.Connection = {programmer, port, part, baud};
    resolved.Programmer = {programmer, type, bootLoader, connectionType};
    const bool mega = part == "m2560";
    resolved.Part = {part, mega ? "ATmega2560" : "ATmega328P", eepromSize,
                     mega ? std::vector<std::uint8_t>{0x1E, 0x98, 0x01}
                          : std::vector<std::uint8_t>{0x1E, 0x95, 0x0F}};
    return resolved;
}

// An Arduino's boot loader on /dev/ttyUSB0 at 57600 baud, an ATmega328P with 1 KiB of EEPROM.
inline TResolvedConnection Arduino() {
    return Resolved("arduino", "arduino", true, "/dev/ttyUSB0", 57600);
}

inline TResolvedConnection Usbasp() {
    return Resolved("usbasp", "usbasp", false, "usb", std::nullopt, "m328p", 1024, "usb");
}

// What avrdude -v prints of a programmer of the STK500 version 1 family, and that the chip is
// there.
inline std::string Stk500v1Versions(int hardware, const std::string& firmware) {
    return "         Programmer Type : Arduino\n"
           "         Description     : Arduino for bootloader using STK500 v1 protocol\n"
           "         Hardware Version: " +
           std::to_string(hardware) + "\n         Firmware Version: " + firmware +
           "\n\navrdude: AVR device initialized and ready to accept instructions\n"
           "avrdude: device signature = 0x1e950f (probably m328p)\n";
}

// The same of a programmer of the STK500 version 2 protocol.
inline std::string Stk500v2Versions(const std::string& model, int hardware,
                                    const std::string& firmware) {
    return "         Programmer Model: " + model +
           "\n         Hardware Version: " + std::to_string(hardware) +
           "\n         Firmware Version Controller : " + firmware +
           "\n\navrdude: AVR device initialized and ready to accept instructions\n";
}

// The same of an AVR109 programmer (butterfly.c).
inline std::string Avr109Answer(const std::string& id) {
    return "Programmer id    = " + id +
           "; type = S\nSoftware version = 1.0; no hardware version given\n"
           "programmer supports auto addr increment\n";
}

} // namespace vardel::test
