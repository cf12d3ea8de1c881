#pragma once

#include "BoardError.h"
#include "BoardSession.h"
#include "config/ConfigImage.h"
#include "platform/PortPresence.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vardel {

// How one board of a production run ended.
enum class TBoardResult {
    Written, // written and checked
    Refused, // its boot loader was refused: nothing written
    Failed,  // any other failure
    Stopped, // the operator stopped the run while it was written
};

// The word the log and the lines use: "written", "refused", "failed", "stopped".
std::string_view ResultName(TBoardResult result);

// What the run's log keeps of one board's attempt.
struct TRunRecord {
    std::string Time; // ISO 8601 with the offset: "2026-12-25T10:15:03+01:00"
    int Sequence = 0; // 1 for the run's first board
    std::string Port;
    std::optional<TUsbIdentity> Usb;
    std::string Programmer; // avrdude's ids
    std::string Part;
    std::string BootLoader;             // the programmer's answer in words; empty: none
    std::optional<TConfigImage> Before; // addresses 0 to 7 before, once read
    TConfigImage Image{};               // what was to be written
    TBoardResult Result = TBoardResult::Failed;
    std::string Message;                      // the failure's; empty for a board written
    std::string Backup;                       // its path; empty when none was kept
    std::optional<std::uint32_t> EepromCrc32; // of the whole EEPROM as read back
    double Seconds = 0;
    bool operator==(const TRunRecord&) const = default;
};

// The end of a board's write in its record: written as `outcome` says.
void RecordWritten(TRunRecord& record, const TBoardOutcome& outcome);
// Or failed with `failure`: refused where its session refused the boot loader, stopped where the
// operator stopped the run meanwhile (`stopped`).
void RecordFailed(TRunRecord& record, const EBoardError& failure, bool stopped);

// The line the tool prints for a board: "board 3: written 010C8001909B9B80 in 2.1 s, backup
// PATH", "board 4 failed: MESSAGE".
std::string BoardLine(const TRunRecord& record);

// ISO 8601 of a moment as the local clock (`local`) and UTC (`utc`) read it.
std::string IsoTimeText(const std::tm& local, const std::tm& utc);

// The CRC-32 (IEEE 802.3, as zip and PNG use it) of the bytes.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

} // namespace vardel
