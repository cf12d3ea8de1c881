#include "ShowCommand.h"

#include "config/ImageText.h"
#include "config/ValueTables.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace vardel::cli {
namespace {

std::int32_t ResolutionBits(std::int32_t resolutionBit) {
    return resolutionBit == 0 ? 8 : 16;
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
            {"bytes", ConfigImageBytes(image)},
        };
        out << json.dump() << '\n';
        return;
    }
    out << ConfigImageText(image);
}

} // namespace vardel::cli
