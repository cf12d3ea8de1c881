#include "SettingTexts.h"

#include "GenerateCommand.h"
#include "ListChoice.h"
#include "ValueTables.h"

#include <map>
#include <stdexcept>
#include <utility>

namespace vardel {
namespace {

// A number entry over a text. Being clamped is what turns a window's entry red; here it is told
// to the notice.
class TTextEntry final : public IEntryControl {
public:
    TTextEntry(std::string_view option, std::string axis, std::string quantity, std::string text,
               const TClampNotice& clamped)
        : option_(option)
        , axis_(std::move(axis))
        , quantity_(std::move(quantity))
        , text_(std::move(text))
        , entered_(text_)
        , clamped_(clamped) {}

    [[nodiscard]] std::string Text() const override { return text_; }
    void SetText(const std::string& text) override { text_ = text; }
    void SetColor(TColor color) override {
        if (color == TColor::clRed && clamped_) {
            clamped_({option_, axis_, quantity_, entered_, text_});
        }
    }

private:
    std::string_view option_;
    std::string axis_;
    std::string quantity_;
    std::string text_;
    std::string entered_;
    const TClampNotice& clamped_;
};

// A list over a text, which must mean exactly one entry.
class TTextList final : public IListControl {
public:
    TTextList(std::string_view option, const TValueTable& table, std::string_view text)
        : index_(Choose(option, table, text)) {}
    [[nodiscard]] std::int32_t ItemIndex() const override { return index_; }

private:
    static std::int32_t Choose(std::string_view option, const TValueTable& table,
                               std::string_view text) {
        const std::vector<std::int32_t> meant = ListEntriesMeant(table, text);
        const std::string given = std::string(option) + ": \"" + std::string(text) + "\"";
        if (meant.empty()) {
            throw ESettingTextError(given + " is none of " + ListChoices(table, AllEntries(table)));
        }
        if (meant.size() > 1) {
            throw ESettingTextError(given + " could mean " + ListChoices(table, meant, "or") +
                                    "; give more of the entry");
        }
        return meant.front();
    }

    std::int32_t index_;
};

// The texts in place of the window's controls, under the controls' names.
class TTextControls {
public:
    TTextControls(const TSettingTexts& texts, const TClampNotice& clamped)
        : texts_(texts)
        , clamped_(clamped) {
        AddList(kSettingNames.Driver, kDriverTable);
        AddList(kSettingNames.Homing, kHomingTable);
        AddList(kSettingNames.Resolution, kResolutionTable);
        AddAxis(kSettingNames.X, "X-Axis");
        AddAxis(kSettingNames.Y, "Y-Axis");
    }

    TConfiguratorControls Bind(TStrings& lineBuffer) {
        return BindControls(
            [this](std::string_view name) -> IListControl& { return lists_.at(name); },
            [this](std::string_view name) -> IEntryControl& { return entries_.at(name); },
            lineBuffer);
    }

private:
    void AddList(const TSettingName& setting, const TValueTable& table) {
        lists_.try_emplace(setting.Control, setting.Option, table, texts_.At(setting.Option));
    }
    void AddEntry(const TSettingName& setting, const char* axis, const char* quantity) {
        entries_.try_emplace(setting.Control, setting.Option, axis, quantity,
                             texts_.At(setting.Option), clamped_);
    }
    void AddAxis(const TAxisSettingNames& names, const char* axis) {
        AddList(names.FullStep, kFullStepTable);
        AddList(names.StepMode, kStepModeTable);
        AddEntry(names.Revolutions, axis, "revolutions");
        AddEntry(names.Angle, axis, "angle");
        AddEntry(names.Acceleration, axis, "acceleration");
    }

    const TSettingTexts& texts_;
    const TClampNotice& clamped_;
    std::map<std::string_view, TTextList> lists_;
    std::map<std::string_view, TTextEntry> entries_;
};

} // namespace

TSettingTexts::TSettingTexts() {
    (*this)[kSettingNames.Driver.Option] = "bipolar    [L298]";
    (*this)[kSettingNames.Homing.Option] = "simultaneous";
    (*this)[kSettingNames.Resolution.Option] = "16 bit";
    for (const TAxisSettingNames* axis : {&kSettingNames.X, &kSettingNames.Y}) {
        (*this)[axis->FullStep.Option] = "1.8";
        (*this)[axis->StepMode.Option] = "half step";
        (*this)[axis->Revolutions.Option] = "0";
        (*this)[axis->Angle.Option] = "360";
        (*this)[axis->Acceleration.Option] = "100";
    }
}

std::optional<std::size_t> TSettingTexts::IndexOf(std::string_view option) {
    for (std::size_t i = 0; i < kAllSettingNames.size(); ++i) {
        if (kAllSettingNames[i].Option == option) {
            return i;
        }
    }
    return std::nullopt;
}

std::size_t TSettingTexts::Index(std::string_view option) {
    const auto index = IndexOf(option);
    if (!index) {
        throw std::out_of_range("no setting has the option " + std::string(option));
    }
    return *index;
}

std::string& TSettingTexts::operator[](std::string_view option) {
    return texts_.at(Index(option));
}

const std::string& TSettingTexts::At(std::string_view option) const {
    return texts_.at(Index(option));
}

std::string MakeConfigText(const TSettingTexts& texts, const TClampNotice& clamped) {
    TTextControls controls(texts, clamped);
    TStringList lines;
    FillLineBuffer(controls.Bind(lines));
    return lines.Text();
}

void SaveConfigFile(const TSettingTexts& texts, const std::filesystem::path& file,
                    const TClampNotice& clamped) {
    TTextControls controls(texts, clamped);
    TStringList lines;
    RunGenerateCommand(controls.Bind(lines), file);
}

} // namespace vardel
