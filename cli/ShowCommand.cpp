#include "ShowCommand.h"

#include "config/ValueTables.h"
#include "platform/IntConversion.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace vardel::cli {
namespace {

std::string ImageBytes(const TConfigImage& image) {
    std::string bytes;
    for (const auto byte : image) {
        bytes += IntToHex(byte, 2);
    }
    return bytes;
}

std::int32_t ResolutionBits(std::int32_t resolutionBit) {
    return resolutionBit == 0 ? 8 : 16;
}

// A list code as text: the entry's text in quotes, or a note that no entry has the code.
std::string CodeText(const TValueTable& table, std::int32_t code) {
    const auto text = table.TextOf(code);
    const std::string number = "code " + std::to_string(code);
    return text ? "\"" + std::string(*text) + "\" (" + number + ")" : number + " (no list entry)";
}

nlohmann::ordered_json CodeJson(const TValueTable& table, std::int32_t code) {
    const auto text = table.TextOf(code);
    return {{"code", code}, {"name", text ? nlohmann::json(*text) : nlohmann::json(nullptr)}};
}

} // namespace

void ShowConfigImage(const TConfigImage& image, TShowFormat format, std::ostream& out,
                     std::ostream& warnings) {
    const TImageContents contents = DecodeConfigImage(image);
    for (const auto& note : UnwrittenValues(contents)) {
        warnings << "vardel-eep: warning: " << note << '\n';
    }
    if (format == TShowFormat::Json) {
        const nlohmann::ordered_json json{
            {"marker", image[0]},
            {"driver", CodeJson(kDriverTable, contents.DriverCode)},
            {"homing", CodeJson(kHomingTable, contents.HomingCode)},
            {"resolution", ResolutionBits(contents.ResolutionBit)},
            {"x", {{"steps", contents.XSteps}, {"acceleration", contents.XAcceleration}}},
            {"y", {{"steps", contents.YSteps}, {"acceleration", contents.YAcceleration}}},
            {"bytes", ImageBytes(image)},
        };
        out << json.dump() << '\n';
        return;
    }
    out << "driver:      " << CodeText(kDriverTable, contents.DriverCode) << '\n'
        << "homing:      " << CodeText(kHomingTable, contents.HomingCode) << '\n'
        << "resolution:  " << CodeText(kResolutionTable, contents.ResolutionBit) << '\n'
        << "X-Axis:      " << contents.XSteps << " steps, acceleration " << contents.XAcceleration
        << '\n'
        << "Y-Axis:      " << contents.YSteps << " steps, acceleration " << contents.YAcceleration
        << '\n'
        << "bytes:       " << ImageBytes(image) << '\n';
}

} // namespace vardel::cli
