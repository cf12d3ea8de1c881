#pragma once

#include "ReadBack.h"
#include "config/ConfigImage.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardel {

// A backup's whole EEPROM: an Intel HEX text read as strictly as a configuration file, which must
// hold the addresses from 0 on without a gap. Throws EHexFormatError naming the line.
TEepromBytes BackupBytes(std::string_view text);

// What addresses 0 to 7 of an EEPROM hold.
enum class TEepromHolds {
    Configuration, // a configuration image (byte 0 is 01)
    Erased,        // all FF, as a new or erased EEPROM reads
    Other,         // bytes that are no configuration
    Unreadable,    // a backup file that cannot be read as one
};
TEepromHolds EepromHoldsOf(const TConfigImage& bytes);

// "configuration", "erased", "other", "unreadable", as the lists name it.
std::string HoldsName(TEepromHolds holds);

// Addresses 0 to 7 in words: "01019001909B9B80, a configuration (X 400 steps, Y 400 steps)",
// "FF FF FF FF FF FF FF FF: erased, no configuration".
std::string ImageContentText(const TConfigImage& bytes);

// What changes at addresses 0 to 7 from `before` to `after`: between two configurations, a line
// for each setting that differs (ImageChanges); else both in words, after `beforeLabel` and
// `afterLabel`. None when they hold the same.
std::vector<std::string> EepromChanges(const TConfigImage& before, const TConfigImage& after,
                                       std::string_view beforeLabel, std::string_view afterLabel);

// A backup as the lists show it.
struct TBackupEntry {
    std::string File; // its path
    std::string Time; // "2026-12-25 10:15:03", from its name
    std::string Part; // avrdude's id, from its name
    std::string Port; // the port's own name, from its name
    std::size_t Size = 0;
    TEepromHolds Holds = TEepromHolds::Unreadable;
    TConfigImage Image{}; // addresses 0 to 7
    std::string Problem;  // why an unreadable one cannot be read
};

// The entry for the backup file named `fileName` (its name alone) at `path`, holding `text`; none
// for a file whose name no backup has.
std::optional<TBackupEntry> DescribeBackup(std::string_view fileName, std::string path,
                                           std::string_view text);

// What the backup holds in words: its size and ImageContentText, or why it is unreadable.
std::string BackupContentText(const TBackupEntry& backup);

} // namespace vardel
