/*
 * Turns a backup file's name and text into an entry for the lists, and puts the first eight bytes
 * of an EEPROM into words. The name is read first, then the HEX text becomes bytes, and the first
 * eight of these decide what the backup holds. That one classification also picks the wording of
 * contents and changes. Text that is no proper backup does not stop a listing: its error is kept
 * in the entry as the problem.
 */
#include "BackupList.h"

#include "BackupName.h"
#include "config/HexReader.h"
#include "config/ImageSettings.h"
#include "config/ImageText.h"

#include <algorithm>
#include <array>
#include <iomanip>
#include <sstream>

namespace vardel {

TEepromBytes BackupBytes(std::string_view text) {
    const THexMemory memory = ReadIntelHex(text);
    TEepromBytes bytes;
    bytes.reserve(memory.Bytes.size());
    // This needs the addresses in ascending order. With bytes at 0 to 15 and the next at 32, the
    // size is 16 and the message names 16 to 31 as absent.
    for (const auto& [address, byte] : memory.Bytes) {
        if (address != bytes.size()) {
            throw EHexFormatError(byte.Line, "a backup of an EEPROM holds every address from 0 on; "
                                             "this one has none from " +
                                                 std::to_string(bytes.size()) + " to " +
                                                 std::to_string(address - 1));
        }
        bytes.push_back(byte.Value);
    }
    // A text without any data bytes passes the loop above and is turned down here.
    if (bytes.size() < std::tuple_size_v<TConfigImage>) {
        throw EHexFormatError(memory.EndLine, "a backup of an EEPROM holds at least addresses 0 to "
                                              "7; this one holds " +
                                                  std::to_string(bytes.size()) + " bytes");
    }
    return bytes;
}

// The marker in byte 0 alone makes a configuration; the other seven bytes are not looked at.
// `Unreadable` is never returned, since it describes a file and not bytes.
TEepromHolds EepromHoldsOf(const TConfigImage& bytes) {
    if (bytes[0] == kImageMarker) {
        return TEepromHolds::Configuration;
    }
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte == 0xFF; })
               ? TEepromHolds::Erased
               : TEepromHolds::Other;
}

std::string HoldsName(TEepromHolds holds) {
    // The names stand in the order of the enum's values, which index them; a new value needs its
    // name at the same place, or at() throws.
    constexpr std::array<const char*, 4> kNames{"configuration", "erased", "other", "unreadable"};
    return kNames.at(static_cast<std::size_t>(holds));
}

std::string ImageContentText(const TConfigImage& bytes) {
    switch (EepromHoldsOf(bytes)) {
    case TEepromHolds::Configuration: {
        const TImageContents contents = DecodeConfigImage(bytes);
        return ConfigImageBytes(bytes) + ", a configuration (X " + std::to_string(contents.XSteps) +
               " steps, Y " + std::to_string(contents.YSteps) + " steps)";
    }
    case TEepromHolds::Erased:
        return ConfigImageBytes(bytes) + ": erased, no configuration";
    case TEepromHolds::Other:
    case TEepromHolds::Unreadable:
        break;
    }
    return ConfigImageBytes(bytes) + ": no configuration";
}

std::vector<std::string> EepromChanges(const TConfigImage& before, const TConfigImage& after,
                                       std::string_view beforeLabel, std::string_view afterLabel) {
    if (before == after) {
        return {};
    }
    // Settings can be compared only when both sides hold some. From erased to a configuration, the
    // result is two lines, the earlier state first.
    if (EepromHoldsOf(before) == TEepromHolds::Configuration &&
        EepromHoldsOf(after) == TEepromHolds::Configuration) {
        return ImageChanges(before, after);
    }
    return {std::string(beforeLabel) + ImageContentText(before),
            std::string(afterLabel) + ImageContentText(after)};
}

std::optional<TBackupEntry> DescribeBackup(std::string_view fileName, std::string path,
                                           std::string_view text) {
    const auto name = ReadBackupName(fileName);
    if (!name) {
        return std::nullopt;
    }
    TBackupEntry entry;
    entry.File = std::move(path);
    std::ostringstream time;
    // The stamp "2026-12-25_10-15-03" in the name becomes "2026-12-25 10:15:03".
    time << std::put_time(&name->Time, "%Y-%m-%d %H:%M:%S");
    entry.Time = time.str();
    entry.Part = name->Part;
    entry.Port = name->Port;
    if (text.empty()) {
        // Made before a write that never read the board whole: a tool ended at that moment.
        entry.Problem = "empty: the board was never read";
        return entry;
    }
    try {
        const TEepromBytes bytes = BackupBytes(text);
        entry.Size = bytes.size();
        // BackupBytes has thrown for fewer than eight bytes, so there are enough to fill the
        // image.
        std::copy_n(bytes.begin(), entry.Image.size(), entry.Image.begin());
        entry.Holds = EepromHoldsOf(entry.Image);
    } catch (const EHexFormatError& error) {
        // `Holds` is set last in the try block, so after an error it still has its default,
        // Unreadable, which goes with the problem text.
        entry.Problem = error.Describe(fileName);
    }
    return entry;
}

std::string BackupContentText(const TBackupEntry& backup) {
    if (backup.Holds == TEepromHolds::Unreadable) {
        return "unreadable (" + backup.Problem + ")";
    }
    return std::to_string(backup.Size) + " bytes, 0 to 7: " + ImageContentText(backup.Image);
}

} // namespace vardel
