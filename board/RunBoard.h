#pragma once

#include "BoardRunner.h"
#include "ChipSignature.h"
#include "RunRecord.h"

#include <functional>

namespace vardel {

// A production run's board: how avrdude reaches it, as the run resolved it once, and what the
// user trusts and names.
struct TRunBoardSetup {
    TBoardConnection Connection;
    TResolvedConnection Resolved; // the programmer's and part's ids for the log
    TBoardTrust Trust;
    TBoardRunSettings Settings;
};

// Writes `image` into board `sequence` of a run (RunBoardTask: the boot loader asked, the backup
// named with the sequence and the adapter's serial, the write, the whole EEPROM's check) and
// returns its record, a failure among them; `stopAsked` says, once it has failed, whether the
// operator had stopped it. Throws EBoardSettingError only, for a connection avrdude cannot take.
TRunRecord WriteRunBoard(const TRunBoardSetup& setup, int sequence, const TConfigImage& image,
                         TBoardRunWatch& watch, const std::function<bool()>& stopAsked);

// Asks the chip behind the run's ISP programmer for its signature in a run of avrdude that writes
// nothing (AvrdudeSignatureArguments), ended after kAnswerTimeout or when `stopAsked` says so.
TChipAnswer AskRunBoardChip(const TRunBoardSetup& setup, const std::function<bool()>& stopAsked);

} // namespace vardel
