#include "MakeCommand.h"

#include "Errors.h"
#include "ListChoice.h"
#include "config/ControlNames.h"
#include "config/GenerateCommand.h"
#include "platform/Exceptions.h"
#include "platform/PathText.h"

#include <map>
#include <utility>

namespace vardel::cli {
namespace {

// A number entry over an option's value. Being clamped is what turns a window's entry red; here
// it is reported as a warning.
class TOptionEntry final : public IEntryControl {
public:
    TOptionEntry(std::string axis, std::string quantity, std::string text, std::ostream& warnings)
        : axis_(std::move(axis))
        , quantity_(std::move(quantity))
        , text_(std::move(text))
        , entered_(text_)
        , warnings_(warnings) {}

    [[nodiscard]] std::string Text() const override { return text_; }
    void SetText(const std::string& text) override { text_ = text; }
    void SetColor(TColor color) override {
        if (color == TColor::clRed) {
            warnings_ << "vardel-eep: warning: " << axis_ << ": the " << quantity_ << " "
                      << entered_ << " is above its limit " << text_ << "; " << text_
                      << " is used\n";
        }
    }

private:
    std::string axis_;
    std::string quantity_;
    std::string text_;
    std::string entered_;
    std::ostream& warnings_;
};

// A list over an option's text, which must mean exactly one entry.
class TOptionList final : public IListControl {
public:
    TOptionList(const std::string& option, const TValueTable& table, std::string_view text)
        : index_(Choose(option, table, text)) {}
    [[nodiscard]] std::int32_t ItemIndex() const override { return index_; }

private:
    static std::int32_t Choose(const std::string& option, const TValueTable& table,
                               std::string_view text) {
        const std::vector<std::int32_t> meant = ListEntriesMeant(table, text);
        const std::string given = option + ": \"" + std::string(text) + "\"";
        if (meant.empty()) {
            throw EUsageError(given + " is none of " + ListChoices(table, AllEntries(table)));
        }
        if (meant.size() > 1) {
            throw EUsageError(given + " could mean " + ListChoices(table, meant, "or") +
                              "; give more of the entry");
        }
        return meant.front();
    }

    std::int32_t index_;
};

// The options in place of the window's controls, under the controls' names.
class TOptionControls {
public:
    TOptionControls(const TMakeOptions& options, std::ostream& warnings)
        : warnings_(warnings) {
        AddList(kSettingNames.Driver, kDriverTable, options.Driver);
        AddList(kSettingNames.Homing, kHomingTable, options.Homing);
        AddList(kSettingNames.Resolution, kResolutionTable, options.Resolution);
        AddAxis(kSettingNames.X, "X-Axis", options.X);
        AddAxis(kSettingNames.Y, "Y-Axis", options.Y);
    }

    TConfiguratorControls Bind(TStrings& lineBuffer) {
        return BindControls(
            [this](std::string_view name) -> IListControl& { return lists_.at(name); },
            [this](std::string_view name) -> IEntryControl& { return entries_.at(name); },
            lineBuffer);
    }

private:
    void AddList(const TSettingName& setting, const TValueTable& table, const std::string& text) {
        lists_.try_emplace(setting.Control, std::string(setting.Option), table, text);
    }
    void AddEntry(const TSettingName& setting, const char* axis, const char* quantity,
                  const std::string& text) {
        entries_.try_emplace(setting.Control, axis, quantity, text, warnings_);
    }
    void AddAxis(const TAxisSettingNames& names, const char* axis, const TAxisOptions& options) {
        AddList(names.FullStep, kFullStepTable, options.FullStep);
        AddList(names.StepMode, kStepModeTable, options.StepMode);
        AddEntry(names.Revolutions, axis, "revolutions", options.Revolutions);
        AddEntry(names.Angle, axis, "angle", options.Angle);
        AddEntry(names.Acceleration, axis, "acceleration", options.Acceleration);
    }

    std::ostream& warnings_;
    std::map<std::string_view, TOptionList> lists_;
    std::map<std::string_view, TOptionEntry> entries_;
};

} // namespace

std::string MakeConfigFile(const TMakeOptions& options, std::ostream& warnings) {
    TOptionControls controls(options, warnings);
    TStringList lines;
    FillLineBuffer(controls.Bind(lines));
    return lines.Text();
}

void RunMakeCommand(const TMakeOptions& options, std::ostream& out, std::ostream& warnings) {
    if (options.Output == "-") {
        out << MakeConfigFile(options, warnings) << std::flush;
        if (!out) {
            throw EWriteError();
        }
        return;
    }
    TOptionControls controls(options, warnings);
    TStringList lines;
    RunGenerateCommand(controls.Bind(lines), PathFromUtf8(options.Output));
}

} // namespace vardel::cli
