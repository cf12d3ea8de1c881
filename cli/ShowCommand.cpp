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

void WarnAboutValues(const TImageContents& contents, std::ostream& warnings) {
    const auto checkAcceleration = [&](const char* axis, std::int32_t acceleration) {
        if (acceleration > kMaxAcceleration) {
            warnings << "vardel-eep: warning: " << axis << ": the acceleration " << acceleration
                     << " is above " << kMaxAcceleration << ", which the window never writes\n";
        }
    };
    checkAcceleration("X-Axis", contents.XAcceleration);
    checkAcceleration("Y-Axis", contents.YAcceleration);
    if (contents.UnusedFlags != 0) {
        warnings << "vardel-eep: warning: the flags byte has bits 4 to 6 set ("
                 << IntToHex(contents.UnusedFlags, 2) << "), which the window never writes\n";
    }
}

} // namespace

void ShowConfigImage(const TConfigImage& image, TShowFormat format, std::ostream& out,
                     std::ostream& warnings) {
    const TImageContents contents = DecodeConfigImage(image);
    WarnAboutValues(contents, warnings);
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
