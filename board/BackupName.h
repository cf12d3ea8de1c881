#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace vardel {

// How many names a second's backups may take: "-2" to "-100" after the first.
inline constexpr int kNameAttempts = 100;

// Which board of a production run a backup is of: its sequence number in the run, and the serial
// number of its USB adapter where the system names one.
struct TBackupTag {
    int Sequence = 0; // 0: no run's
    std::string Serial;
    bool operator==(const TBackupTag&) const = default;
};

// The file name of a backup of the EEPROM of the part `part` (avrdude's id) read at the local
// `time` through `port`: "2026-12-25_10-15-03_m328p_ttyUSB0.eep", and "..._ttyUSB0-2.eep" and on
// for the second and later `attempt` when a name is taken. A run's board has its tag after the
// port: "..._ttyUSB0_board3_A1B2C3.eep". It holds only letters, digits and ". _ -", which every
// system allows in a file name: the port's folder is left out, and any other character becomes "-".
std::string BackupFileName(const std::tm& time, std::string_view part, std::string_view port,
                           int attempt, const TBackupTag& tag = {});

// What a backup's file name says, as BackupFileName makes it; none for another name.
struct TBackupName {
    std::tm Time{};
    std::string Part;
    std::string Port; // the port's own name, as in the file name
    TBackupTag Tag;
};
std::optional<TBackupName> ReadBackupName(std::string_view fileName);

} // namespace vardel
