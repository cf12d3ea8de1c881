/*
 * Decides whether a session may touch the EEPROM through the programmer that answered.
 * CheckProgrammerFor goes by the configured programmer alone, while BootLoaderRefusal needs the
 * answer: it looks it up in a fixed table of known programmers and weighs the result against what
 * the user vouched for. A refusal is returned as a complete message, built from the small text
 * helpers, with a flag telling whether the user's word could lift it. Nothing here talks to the
 * board or keeps state between calls.
 */
#include "BootLoader.h"

#include "BoardError.h"

#include <algorithm>
#include <array>

namespace vardel {
namespace {

using TProtocol = TProgrammerAnswer::TProtocol;

// avrdude's protocols that an ISP programmer and a boot loader both may speak.
constexpr std::array<std::string_view, 3> kStk500Types{"stk500", "stk500generic", "stk500v2"};

// What answers, and whether it reaches the EEPROM right. A minor version of -1 stands for any.
struct TKnownProgrammer {
    TProtocol Protocol;
    int Hardware;
    int Major;
    int Minor;
    std::string_view Id; // for AVR109
    std::string_view Name;
    bool ReachesEeprom;
    // Set in the refusal between "EEPROM: " and a full stop, so it starts in lower case and has no
    // stop of its own.
    std::string_view Why; // for one that does not: what it would do instead
};

constexpr std::array<TKnownProgrammer, 5> kKnown{{
    {TProtocol::Stk500v1, 2, 1, 16, "", "ATmegaBOOT", true, ""},
    {TProtocol::Stk500v1, 2, 1, 18, "", "the ArduinoISP sketch, an ISP programmer", true, ""},
    // "We support flash programming only, not EEPROM": every page it is sent goes into flash.
    {TProtocol::Stk500v1, 3, 4, -1, "", "Optiboot", false,
     "it takes EEPROM for flash, so it would write the configuration over the controller's "
     "firmware, and it sends flash for EEPROM"},
    // Its source shifts every address left by one; its EEPROM write shifts it back, its read
    // does not.
    {TProtocol::Stk500v2, 15, 2, 10, "", "the Arduino Mega's boot loader (stk500boot)", false,
     "it reads EEPROM from twice the address asked for, so the backup, the check of a write and "
     "what it shows would be of other bytes"},
    {TProtocol::Butterfly, 0, 0, 0, "CATERIN", "Caterina", true, ""},
}};

// Returns the table's entry for an answer, or null when none matches. The pointer is into the
// constant table, so it stays valid after the call.
const TKnownProgrammer* Known(const TProgrammerAnswer& answer) {
    const auto* const found =
        std::find_if(kKnown.begin(), kKnown.end(), [&answer](const TKnownProgrammer& known) {
            if (known.Protocol != answer.Protocol) {
                return false;
            }
            // AVR109 answers are told apart by their identifier alone; the hardware and version
            // numbers in such a row are not compared.
            if (known.Protocol == TProtocol::Butterfly) {
                return known.Id == answer.Id;
            }
            // Hardware and major version must match exactly, the minor one unless the row has -1:
            // hardware 3 with 4.4 or 4.6 finds Optiboot, while hardware 2 with 1.17 finds nothing,
            // as the rows there are 1.16 and 1.18.
            return known.Hardware == answer.Hardware && known.Major == answer.Major &&
                   (known.Minor < 0 || known.Minor == answer.Minor);
        });
    return found == kKnown.end() ? nullptr : &*found;
}

// With `sentence` the advice stands on its own and starts with a capital; without it, the advice
// continues a sentence after "; else ".
std::string Instead(TBoardAccess access, TFrontEnd frontEnd, bool sentence) {
    const char* verb = access == TBoardAccess::Write ? (sentence ? "Program" : "program")
                                                     : (sentence ? "Read" : "read");
    return std::string(verb) + " the EEPROM through an ISP programmer " + IspProgrammers(frontEnd) +
           ", or put a boot loader on the board that reads and writes EEPROM.";
}

// Ends in a space because the callers append the next sentence directly.
std::string NothingDone(TBoardAccess access) {
    return access == TBoardAccess::Write ? "Nothing was written. " : "Nothing was read. ";
}

// Callers also add an "s" to this for "writes" or "reads", so the verb must stay regular.
std::string VerbOf(TBoardAccess access) {
    return access == TBoardAccess::Write ? "write" : "read";
}

} // namespace

bool AsksWhoAnswers(const TProgrammerEntry& programmer) {
    return programmer.BootLoader || std::find(kStk500Types.begin(), kStk500Types.end(),
                                              programmer.Type) != kStk500Types.end();
}

void CheckProgrammerFor(const TResolvedConnection& connection, TBoardAccess access,
                        TFrontEnd frontEnd) {
    // Only writes are stopped here; a read through the same programmer passes.
    if (access == TBoardAccess::Write && connection.Programmer.Id == "mib510") {
        throw EBoardError("avrdude cannot write EEPROM through the mib510: it sends it a block of "
                          "256 bytes for each EEPROM page of a few, and crashes. Nothing was "
                          "written. Program the EEPROM through another ISP programmer " +
                          IspProgrammers(frontEnd) + ".");
    }
}

std::optional<TBootLoaderRefusal> BootLoaderRefusal(const TProgrammerAnswer& answer,
                                                    const TResolvedConnection& connection,
                                                    TBoardAccess access, const TBoardTrust& trust) {
    const std::string what = VerbOf(access);
    const std::string& port = connection.Connection.Port;
    const TFrontEnd frontEnd = trust.FrontEnd;
    // Trust without a VouchedAnswer covers whatever answers; with one, it covers only an equal
    // answer.
    const bool vouched =
        trust.BootLoaderWritesEeprom && (!trust.VouchedAnswer || *trust.VouchedAnswer == answer);
    // This comes before the table lookup, so a changed answer is refused even if it is one known
    // to reach the EEPROM. VouchedAnswer is set here: trust without it would have counted as
    // vouched.
    if (trust.BootLoaderWritesEeprom && !vouched) {
        return TBootLoaderRefusal{
            "the boot loader on " + port + " now answers with " +
                (answer.Protocol == TProtocol::None ? std::string("no version")
                                                    : AnswerText(answer)) +
                ", not with the " + AnswerText(*trust.VouchedAnswer) + " you said writes EEPROM. " +
                NothingDone(access) + "Start again to be asked of this one.",
            false};
    }
    if (answer.Protocol == TProtocol::None) {
        // Tested before `vouched`, so the user's word does not lift this refusal, and the message
        // offers no way to vouch.
        if (connection.Programmer.BootLoader && connection.Programmer.ConnectionType == "usb") {
            return TBootLoaderRefusal{"the boot loader " + connection.Programmer.Id +
                                          " names no version, so nothing tells whether it can " +
                                          what + " EEPROM. " + NothingDone(access) +
                                          Instead(access, frontEnd, true),
                                      false};
        }
        if (vouched) {
            return std::nullopt;
        }
        return TBootLoaderRefusal{
            "the programmer on " + port +
                " did not say which it is (avrdude -v showed no firmware version), so it may be a "
                "boot loader that cannot " +
                what + " EEPROM. " + NothingDone(access) + "If you know that it " + what +
                "s EEPROM, " + HowToVouch(frontEnd) + "; else " + Instead(access, frontEnd, false),
            true};
    }
    const TKnownProgrammer* known = Known(answer);
    if (known != nullptr && known->ReachesEeprom) {
        return std::nullopt;
    }
    // A known bad programmer is refused before `vouched` is looked at, so vouching for Optiboot
    // changes nothing. Moving the vouched test above this would let a write go into flash.
    if (known != nullptr) {
        const std::string version =
            answer.Protocol == TProtocol::Butterfly
                ? ""
                : " " + std::to_string(answer.Major) + "." + std::to_string(answer.Minor);
        return TBootLoaderRefusal{"the boot loader on " + port + " is " + std::string(known->Name) +
                                      version + " (" + AnswerText(answer) + "), which cannot " +
                                      what + " EEPROM: " + std::string(known->Why) + ". " +
                                      NothingDone(access) + Instead(access, frontEnd, true),
                                  false};
    }
    // Only an answer the table does not have gets this far, which is where the user's word
    // decides.
    if (vouched) {
        return std::nullopt;
    }
    // The message names the harm for the access at hand: a write could overwrite the firmware, a
    // read would merely return the wrong bytes. It is vouchable, so it also tells the user how to
    // vouch.
    return TBootLoaderRefusal{
        "the boot loader on " + port + " answers with " + AnswerText(answer) +
            ", which is not known to " + what +
            " EEPROM: some boot loaders take EEPROM for flash and would " +
            (access == TBoardAccess::Write ? "write the configuration over the controller's "
                                             "firmware. "
                                           : "send flash for EEPROM. ") +
            NothingDone(access) + "If you know that it " + what + "s EEPROM, " +
            HowToVouch(frontEnd) + "; else " + Instead(access, frontEnd, false),
        true};
}

} // namespace vardel
