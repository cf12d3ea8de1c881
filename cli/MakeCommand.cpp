#include "MakeCommand.h"

#include "Errors.h"
#include "ListChoice.h"
#include "config/GenerateCommand.h"
#include "platform/Exceptions.h"
#include "platform/PathText.h"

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

class TOptionList final : public IListControl {
public:
    TOptionList(const char* option, const TValueTable& table, std::string_view text)
        : index_(Choose(option, table, text)) {}
    [[nodiscard]] std::int32_t ItemIndex() const override { return index_; }

private:
    static std::int32_t Choose(const char* option, const TValueTable& table,
                               std::string_view text) {
        if (const auto index = ChooseListEntry(table, text)) {
            return *index;
        }
        throw EUsageError(std::string(option) + ": \"" + std::string(text) + "\" picks none of " +
                          ListChoices(table));
    }

    std::int32_t index_;
};

struct TAxisOptionControls {
    TOptionList FullStep;
    TOptionList StepMode;
    TOptionEntry Revolutions;
    TOptionEntry Angle;
    TOptionEntry Acceleration;

    TAxisOptionControls(const char* axis, const char* prefix, const TAxisOptions& options,
                        std::ostream& warnings)
        : FullStep((std::string(prefix) + "full-step").c_str(), kFullStepTable, options.FullStep)
        , StepMode((std::string(prefix) + "mode").c_str(), kStepModeTable, options.StepMode)
        , Revolutions(axis, "revolutions", options.Revolutions, warnings)
        , Angle(axis, "angle", options.Angle, warnings)
        , Acceleration(axis, "acceleration", options.Acceleration, warnings) {}

    TAxisControls Controls() { return {FullStep, StepMode, Revolutions, Angle, Acceleration}; }
};

} // namespace

void RunMakeCommand(const TMakeOptions& options, std::ostream& out, std::ostream& warnings) {
    TOptionList driver("--driver", kDriverTable, options.Driver);
    TOptionList homing("--homing", kHomingTable, options.Homing);
    TOptionList resolution("--resolution", kResolutionTable, options.Resolution);
    TAxisOptionControls x("X-Axis", "--x-", options.X, warnings);
    TAxisOptionControls y("Y-Axis", "--y-", options.Y, warnings);
    TStringList lines;
    const TConfiguratorControls controls{driver,       homing,       resolution,
                                         x.Controls(), y.Controls(), lines};
    if (options.Output != "-") {
        RunGenerateCommand(controls, PathFromUtf8(options.Output));
        return;
    }
    FillLineBuffer(controls);
    out << lines.Text() << std::flush;
    if (!out) {
        throw EWriteError();
    }
}

} // namespace vardel::cli
