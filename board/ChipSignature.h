#pragma once

#include "AvrdudeResolution.h"

#include <optional>
#include <string>
#include <string_view>

namespace vardel {

// Whether boards can be told apart by their chip's signature through the programmer: only through
// one that programs the chip from outside (an ISP programmer). Through a boot loader (avrdude's
// PM_SPM) every ask resets the board and costs seconds.
bool ArmsBySignature(const TProgrammerEntry& programmer);

// What the chip behind an ISP programmer answered when its signature was asked.
enum class TChipPresence {
    None,         // no chip answers: the programmer cannot reach one, or reads FF FF FF or 00 00 00
    Part,         // the part's own signature, as avrdude knows the part
    OtherChip,    // another chip's signature
    NoProgrammer, // the programmer itself did not answer: nothing is known of the chip
};

struct TChipAnswer {
    TChipPresence Presence = TChipPresence::NoProgrammer;
    std::string Message; // for OtherChip and NoProgrammer: what is wrong, in words
};

// The answer in avrdude's messages (its standard error) of a run of AvrdudeSignatureArguments
// that ended with `exitCode`, or (nullopt) was ended before it had.
TChipAnswer ChipAnswerOf(const TResolvedConnection& connection, std::string_view messages,
                         std::optional<int> exitCode);

} // namespace vardel
