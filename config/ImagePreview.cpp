#include "ImagePreview.h"

#include "GenerateCommand.h"
#include "HexReader.h"
#include "platform/Exceptions.h"
#include "platform/Strings.h"

namespace vardel {
namespace {

class TCopiedEntry final : public IEntryControl {
public:
    explicit TCopiedEntry(const IEntryControl& entry)
        : text_(entry.Text()) {}
    [[nodiscard]] std::string Text() const override { return text_; }
    void SetText(const std::string& text) override { text_ = text; }
    void SetColor(TColor /*color*/) override {}

private:
    std::string text_;
};

class TCopiedList final : public IListControl {
public:
    explicit TCopiedList(const IListControl& list)
        : index_(list.ItemIndex()) {}
    [[nodiscard]] std::int32_t ItemIndex() const override { return index_; }

private:
    std::int32_t index_;
};

struct TCopiedAxis {
    explicit TCopiedAxis(const TAxisControls& axis)
        : FullStep(axis.FullStep)
        , StepMode(axis.StepMode)
        , Revolutions(axis.Revolutions)
        , Angle(axis.Angle)
        , Acceleration(axis.Acceleration) {}
    TAxisControls Bind() { return {FullStep, StepMode, Revolutions, Angle, Acceleration}; }

    TCopiedList FullStep;
    TCopiedList StepMode;
    TCopiedEntry Revolutions;
    TCopiedEntry Angle;
    TCopiedEntry Acceleration;
};

} // namespace

TImagePreview PreviewImage(const TConfiguratorControls& controls) {
    TCopiedList driver(controls.Driver);
    TCopiedList homing(controls.Homing);
    TCopiedList resolution(controls.Resolution);
    TCopiedAxis x(controls.X);
    TCopiedAxis y(controls.Y);
    TStringList lines;
    try {
        FillLineBuffer({driver, homing, resolution, x.Bind(), y.Bind(), lines});
        return {ReadConfigImage(lines.Text()), {}};
    } catch (const Exception& refused) {
        return {std::nullopt, refused.Message()};
    }
}

} // namespace vardel
