#include "BootLoader.h"

#include "BoardError.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace vardel {
namespace {

// avrdude's programmers that speak STK500 version 1, among them "stk500", which falls back to it.
constexpr std::array<std::string_view, 5> kStk500Version1{"arduino", "avrisp", "mib510", "stk500",
                                                          "stk500v1"};

// What answers with a version, and whether it reaches the EEPROM itself. A minor version of -1
// stands for any.
struct TKnownProgrammer {
    TProgrammerVersion Version;
    const char* Name = "";
    bool ReachesEeprom = false;
};

constexpr std::array<TKnownProgrammer, 3> kKnown{{
    {{2, 1, 16}, "ATmegaBOOT", true},
    {{2, 1, 18}, "the ArduinoISP sketch, an ISP programmer", true},
    // "We support flash programming only, not EEPROM": every page it is sent goes into flash.
    {{3, 4, -1}, "Optiboot", false},
}};

const TKnownProgrammer* Known(const TProgrammerVersion& version) {
    const auto* const found =
        std::find_if(kKnown.begin(), kKnown.end(), [&version](const TKnownProgrammer& known) {
            return known.Version.Hardware == version.Hardware &&
                   known.Version.Major == version.Major &&
                   (known.Version.Minor < 0 || known.Version.Minor == version.Minor);
        });
    return found == kKnown.end() ? nullptr : &*found;
}

// The number at `at` in the messages, after blanks; `at` is moved past it. None when there is none.
std::optional<int> NumberAt(std::string_view messages, std::size_t& at) {
    at = std::min(messages.find_first_not_of(' ', at), messages.size());
    int value = 0;
    const char* end = messages.data() + messages.size();
    const auto [stop, error] = std::from_chars(messages.data() + at, end, value);
    if (error != std::errc()) {
        return std::nullopt;
    }
    at = static_cast<std::size_t>(stop - messages.data());
    return value;
}

// The number after the last `label` in the messages, and `at` past it.
std::optional<int> NumberAfter(std::string_view messages, std::string_view label, std::size_t& at) {
    at = messages.rfind(label);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    at += label.size();
    return NumberAt(messages, at);
}

std::string VersionText(const TProgrammerVersion& version) {
    return "hardware version " + std::to_string(version.Hardware) + ", firmware version " +
           std::to_string(version.Major) + "." + std::to_string(version.Minor);
}

// What to do instead of reaching the EEPROM through this boot loader, as a sentence of its own or
// the end of one.
std::string Instead(TBoardAccess access, bool sentence) {
    const char* verb = access == TBoardAccess::Write ? (sentence ? "Program" : "program")
                                                     : (sentence ? "Read" : "read");
    return std::string(verb) +
           " the EEPROM through an ISP programmer (--programmer usbasp, or a second Arduino as "
           "ISP with --programmer stk500v1 --baud 19200), or put a boot loader on the board that "
           "reads and writes EEPROM.";
}

std::string NothingDone(TBoardAccess access) {
    return access == TBoardAccess::Write ? "Nothing was written. " : "Nothing was read. ";
}

} // namespace

bool MayBeBootLoader(const TBoardConnection& connection) {
    return std::find(kStk500Version1.begin(), kStk500Version1.end(), connection.Programmer) !=
           kStk500Version1.end();
}

std::optional<TProgrammerVersion> ProgrammerVersionIn(std::string_view messages) {
    std::size_t at = 0;
    const auto hardware = NumberAfter(messages, "Hardware Version:", at);
    const auto major = NumberAfter(messages, "Firmware Version:", at);
    if (!hardware || !major || at >= messages.size() || messages[at] != '.') {
        return std::nullopt;
    }
    ++at;
    const auto minor = NumberAt(messages, at);
    if (!minor) {
        return std::nullopt;
    }
    return TProgrammerVersion{*hardware, *major, *minor};
}

void CheckBootLoader(std::string_view messages, const TBoardConnection& connection,
                     TBoardAccess access, bool writesEeprom, std::string_view howToTrust) {
    const std::string what = access == TBoardAccess::Write ? "write" : "read";
    const std::string& port = connection.Port;
    const auto version = ProgrammerVersionIn(messages);
    if (!version) {
        if (writesEeprom) {
            return;
        }
        throw EBoardError("the programmer on " + port +
                          " did not say which it is (avrdude -v showed no firmware version), so "
                          "it may be a boot loader that cannot " +
                          what + " EEPROM. " + NothingDone(access) + "If you know that it " + what +
                          "s EEPROM, " + std::string(howToTrust) + "; else " +
                          Instead(access, false));
    }
    const TKnownProgrammer* known = Known(*version);
    if (known != nullptr && known->ReachesEeprom) {
        return;
    }
    if (known != nullptr) {
        throw EBoardError(
            "the boot loader on " + port + " is " + known->Name + " " +
            std::to_string(version->Major) + "." + std::to_string(version->Minor) + " (" +
            VersionText(*version) + "), which cannot " + what + " EEPROM: " +
            (access == TBoardAccess::Write
                 ? "it would write the configuration into flash, over the controller's firmware. "
                 : "it sends flash for EEPROM, which would be shown as the configuration. ") +
            NothingDone(access) + Instead(access, true));
    }
    if (writesEeprom) {
        return;
    }
    throw EBoardError("the boot loader on " + port + " answers with " + VersionText(*version) +
                      ", which is not known to " + what +
                      " EEPROM: some boot loaders take EEPROM for flash and would " +
                      (access == TBoardAccess::Write ? "write the configuration over the "
                                                       "controller's firmware. "
                                                     : "send flash for EEPROM. ") +
                      NothingDone(access) + "If you know that it " + what + "s EEPROM, " +
                      std::string(howToTrust) + "; else " + Instead(access, false));
}

} // namespace vardel
