#include "ImageSettings.h"

#include "ValueTables.h"
#include "platform/IntConversion.h"

#include <array>
#include <string_view>

namespace vardel {
namespace {

constexpr std::string_view kArrow = " \u2192 ";

// A list entry's text as a sentence shows it: the runs of spaces that line the entries up in the
// list made one, and none at the ends.
std::string EntryText(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        if (c != ' ' || (!shown.empty() && shown.back() != ' ')) {
            shown += c;
        }
    }
    if (!shown.empty() && shown.back() == ' ') {
        shown.pop_back();
    }
    return shown;
}

// A list code by its entry, the code second: "bipolar [L298] (code 0)".
std::string CodeText(const TValueTable& table, std::int32_t code) {
    const auto text = table.TextOf(code);
    const std::string number = "code " + std::to_string(code);
    return text ? EntryText(*text) + " (" + number + ")" : number + " (no entry of the list)";
}

// A list code by its entry alone where it has one, as a change names it.
std::string EntryOrCode(const TValueTable& table, std::int32_t code) {
    const auto text = table.TextOf(code);
    return text ? EntryText(*text) : "code " + std::to_string(code);
}

struct TListSetting {
    const char* Name;
    const TValueTable* Table;
    std::int32_t TImageContents::*Code;
};

constexpr std::array<TListSetting, 3> kListSettings{{
    {"Driver", &kDriverTable, &TImageContents::DriverCode},
    {"Homing", &kHomingTable, &TImageContents::HomingCode},
    {"Resolution", &kResolutionTable, &TImageContents::ResolutionBit},
}};

struct TAxisSetting {
    const char* Name;
    std::int32_t TImageContents::*Steps;
    std::int32_t TImageContents::*Acceleration;
};

constexpr std::array<TAxisSetting, 2> kAxisSettings{{
    {"X-Axis", &TImageContents::XSteps, &TImageContents::XAcceleration},
    {"Y-Axis", &TImageContents::YSteps, &TImageContents::YAcceleration},
}};

} // namespace

std::vector<TImageSetting> ImageSettings(const TConfigImage& image) {
    const TImageContents contents = DecodeConfigImage(image);
    std::vector<TImageSetting> settings;
    settings.reserve(kListSettings.size() + kAxisSettings.size());
    for (const auto& list : kListSettings) {
        settings.push_back({list.Name, CodeText(*list.Table, contents.*list.Code)});
    }
    for (const auto& axis : kAxisSettings) {
        settings.push_back({axis.Name, std::to_string(contents.*axis.Steps) +
                                           " steps, acceleration " +
                                           std::to_string(contents.*axis.Acceleration)});
    }
    return settings;
}

std::string ImageSettingsText(const TConfigImage& image) {
    std::string text;
    for (const auto& setting : ImageSettings(image)) {
        text += setting.Name + ": " + setting.Value + "\n";
    }
    return text;
}

std::vector<std::string> ImageChanges(const TConfigImage& before, const TConfigImage& after) {
    const TImageContents was = DecodeConfigImage(before);
    const TImageContents is = DecodeConfigImage(after);
    std::vector<std::string> changes;
    for (const auto& list : kListSettings) {
        if (was.*list.Code != is.*list.Code) {
            changes.push_back(std::string(list.Name) + ": " +
                              EntryOrCode(*list.Table, was.*list.Code) + std::string(kArrow) +
                              EntryOrCode(*list.Table, is.*list.Code));
        }
    }
    for (const auto& axis : kAxisSettings) {
        if (was.*axis.Steps != is.*axis.Steps) {
            changes.push_back(std::string(axis.Name) + ": " + std::to_string(was.*axis.Steps) +
                              std::string(kArrow) + std::to_string(is.*axis.Steps) + " steps");
        }
        if (was.*axis.Acceleration != is.*axis.Acceleration) {
            changes.push_back(std::string(axis.Name) +
                              " acceleration: " + std::to_string(was.*axis.Acceleration) +
                              std::string(kArrow) + std::to_string(is.*axis.Acceleration));
        }
    }
    if (was.UnusedFlags != is.UnusedFlags) {
        changes.push_back("Flags byte, bits 4 to 6: " + IntToHex(was.UnusedFlags, 2) +
                          std::string(kArrow) + IntToHex(is.UnusedFlags, 2));
    }
    return changes;
}

} // namespace vardel
