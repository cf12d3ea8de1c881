// What the page calls of the core: the Generate command up to the save, over the page's own
// controls, and the reader that shows what a configuration file holds.
#include "PageControls.h"
#include "config/ControlNames.h"
#include "config/GenerateCommand.h"
#include "config/HexReader.h"
#include "config/ValueTables.h"
#include "platform/ApplicationText.h"

#include <emscripten/bind.h>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace vardel::web {
namespace {

using emscripten::val;

// The page's controls, made as the command asks for them by name.
class TPageControls {
public:
    explicit TPageControls(val form)
        : form_(std::move(form)) {}

    TConfiguratorControls Bind(TStrings& lineBuffer) {
        return BindControls(
            [this](std::string_view name) -> IListControl& {
                return lists_.try_emplace(std::string(name), form_, std::string(name))
                    .first->second;
            },
            [this](std::string_view name) -> IEntryControl& {
                return entries_.try_emplace(std::string(name), form_, std::string(name))
                    .first->second;
            },
            lineBuffer);
    }

private:
    val form_;
    std::map<std::string, TPageList> lists_;
    std::map<std::string, TPageEntry> entries_;
};

val Outcome(bool ok, const char* field, const std::string& text) {
    val outcome = val::object();
    outcome.set("ok", ok);
    outcome.set(field, text);
    return outcome;
}

// Runs the command on the page's controls: {ok: true, file} with the file's text, or {ok: false,
// message} with the message as a message box shows it. What the command changed before an error
// stays changed.
val Generate(const val& form) {
    TPageControls controls(form);
    TStringList lines;
    try {
        FillLineBuffer(controls.Bind(lines));
    } catch (...) {
        const auto message = MessageToShow(std::current_exception());
        return Outcome(false, "message", message ? ShownErrorText(*message) : std::string());
    }
    return Outcome(true, "file", lines.Text());
}

// A list code with its entry's text, or null for a code no entry has.
val Code(const TValueTable& table, std::int32_t code) {
    val entry = val::object();
    entry.set("code", code);
    const auto text = table.TextOf(code);
    entry.set("name", text ? val(std::string(*text)) : val::null());
    return entry;
}

val Axis(std::int32_t steps, std::int32_t acceleration) {
    val axis = val::object();
    axis.set("steps", steps);
    axis.set("acceleration", acceleration);
    return axis;
}

// What an Intel HEX file holds, read as `vardel-eep show` reads it: {ok: true, driver, homing,
// resolution, x, y, bytes, notes}, the notes naming what the window never writes; or {ok: false,
// message} with the fault and its line, as "NAME:LINE: what".
val ShowFile(const std::string& name, const std::string& bytes) {
    TConfigImage image{};
    try {
        image = ReadConfigImage(bytes);
    } catch (const EHexFormatError& error) {
        return Outcome(false, "message", error.Describe(name));
    } catch (const std::exception& error) {
        return Outcome(false, "message", name + ": " + error.what());
    }
    const TImageContents contents = DecodeConfigImage(image);
    val shown = val::object();
    shown.set("ok", true);
    shown.set("driver", Code(kDriverTable, contents.DriverCode));
    shown.set("homing", Code(kHomingTable, contents.HomingCode));
    shown.set("resolution", Code(kResolutionTable, contents.ResolutionBit));
    shown.set("x", Axis(contents.XSteps, contents.XAcceleration));
    shown.set("y", Axis(contents.YSteps, contents.YAcceleration));
    val imageBytes = val::array();
    for (const auto byte : image) {
        imageBytes.call<void>("push", byte);
    }
    shown.set("bytes", imageBytes);
    val notes = val::array();
    for (const auto& note : UnwrittenValues(contents)) {
        notes.call<void>("push", note);
    }
    shown.set("notes", notes);
    return shown;
}

// The refusal of a file too large to be read, the same words as vardel-eep's.
std::string TooLargeMessage(const std::string& name) {
    return HexTextTooLargeMessage(name);
}

} // namespace

EMSCRIPTEN_BINDINGS(vardel) {
    emscripten::function("generate", &Generate);
    emscripten::function("showFile", &ShowFile);
    emscripten::function("tooLargeMessage", &TooLargeMessage);
    emscripten::constant("maxFileSize", static_cast<double>(kMaxHexTextSize));
}

} // namespace vardel::web
