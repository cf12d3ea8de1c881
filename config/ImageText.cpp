#include "ImageText.h"

#include "ValueTables.h"
#include "platform/IntConversion.h"

namespace vardel {
namespace {

// A list code as text: the entry's text in quotes, or a note that no entry has the code.
std::string CodeText(const TValueTable& table, std::int32_t code) {
    const auto text = table.TextOf(code);
    const std::string number = "code " + std::to_string(code);
    return text ? "\"" + std::string(*text) + "\" (" + number + ")" : number + " (no list entry)";
}

std::string AxisText(std::int32_t steps, std::int32_t acceleration) {
    return std::to_string(steps) + " steps, acceleration " + std::to_string(acceleration);
}

} // namespace

std::string ConfigImageBytes(const TConfigImage& image) {
    std::string bytes;
    for (const auto byte : image) {
        bytes += IntToHex(byte, 2);
    }
    return bytes;
}

std::string ConfigImageText(const TConfigImage& image) {
    const TImageContents contents = DecodeConfigImage(image);
    return "driver:      " + CodeText(kDriverTable, contents.DriverCode) + "\n" +
           "homing:      " + CodeText(kHomingTable, contents.HomingCode) + "\n" +
           "resolution:  " + CodeText(kResolutionTable, contents.ResolutionBit) + "\n" +
           "X-Axis:      " + AxisText(contents.XSteps, contents.XAcceleration) + "\n" +
           "Y-Axis:      " + AxisText(contents.YSteps, contents.YAcceleration) + "\n" +
           "bytes:       " + ConfigImageBytes(image) + "\n";
}

} // namespace vardel
