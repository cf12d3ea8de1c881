/*
 * Turns a run's record into a single line of JSON, with null for what was not learned.
 */
#include "RunLogLine.h"

#include "config/ImageText.h"

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace vardel {

std::string RunLogLine(const TRunRecord& record) {
    // The ordered type keeps the keys as inserted; the plain one would sort them.
    nlohmann::ordered_json line;
    line["time"] = record.Time;
    line["sequence"] = record.Sequence;
    line["port"] = record.Port;
    if (record.Usb) {
        line["usb"] = {{"vendor", record.Usb->Vendor},
                       {"product", record.Usb->Product},
                       {"serial", record.Usb->Serial}};
    } else {
        line["usb"] = nullptr;
    }
    line["programmer"] = record.Programmer;
    line["part"] = record.Part;
    line["boot_loader"] = record.BootLoader;
    line["before"] = record.Before ? nlohmann::ordered_json(ConfigImageBytes(*record.Before))
                                   : nlohmann::ordered_json(nullptr);
    line["image"] = ConfigImageBytes(record.Image);
    line["result"] = std::string(ResultName(record.Result));
    line["message"] = record.Message;
    line["backup"] = record.Backup;
    if (record.EepromCrc32) {
        // Leading zeros are kept, so 0x1F2 becomes "000001f2".
        std::array<char, 16> crc{};
        (void)std::snprintf(crc.data(), crc.size(), "%08x",
                            static_cast<unsigned>(*record.EepromCrc32));
        line["eeprom_crc32"] = crc.data();
    } else {
        line["eeprom_crc32"] = nullptr;
    }
    // The time is cut, not rounded, to milliseconds: 3.14159 gives 3141 and then 3.141.
    line["seconds"] = static_cast<double>(static_cast<long long>(record.Seconds * 1000)) / 1000;
    // An indent of -1 keeps everything on one line, and line breaks inside a message are escaped.
    // Bytes that are not valid UTF-8 are replaced, where the default handler would throw and lose
    // the record.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace vardel
