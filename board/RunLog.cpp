#include "RunLog.h"

#include "BoardError.h"
#include "config/ImageText.h"
#include "platform/AppendFile.h"
#include "platform/Exceptions.h"
#include "platform/PathText.h"
#include "platform/UserFiles.h"

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <system_error>

namespace vardel {

std::string RunLogLine(const TRunRecord& record) {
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
        std::array<char, 16> crc{};
        (void)std::snprintf(crc.data(), crc.size(), "%08x",
                            static_cast<unsigned>(*record.EepromCrc32));
        line["eeprom_crc32"] = crc.data();
    } else {
        line["eeprom_crc32"] = nullptr;
    }
    line["seconds"] = static_cast<double>(static_cast<long long>(record.Seconds * 1000)) / 1000;
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::filesystem::path RunLogPath(const std::optional<std::string>& named, const std::tm& start) {
    if (named) {
        return PathFromUtf8(*named);
    }
    const auto folder = RunLogFolder();
    if (!folder) {
        throw EBoardError("there is no folder for the run's log (no home folder is set); name "
                          "one with --log");
    }
    std::error_code ec;
    std::filesystem::create_directories(*folder, ec);
    if (ec) {
        throw EBoardError("the folder for the run's log cannot be made as " + PathText(*folder) +
                          " (" + ec.message() + "); name another with --log");
    }
    std::array<char, 32> stamp{};
    const std::size_t length =
        std::strftime(stamp.data(), stamp.size(), "%Y-%m-%d_%H-%M-%S", &start);
    return *folder / (std::string(stamp.data(), length) + ".jsonl");
}

std::optional<std::string> AppendRunLog(const std::filesystem::path& log,
                                        const TRunRecord& record) {
    try {
        AppendSynced(log, RunLogLine(record) + "\n");
        return std::nullopt;
    } catch (const Exception& error) {
        return error.Message();
    }
}

} // namespace vardel
