// What the page calls of the core: the Generate command up to the save, over the page's own
// controls, and the reader that shows what a configuration file holds.
#include "PageControls.h"
#include "ShownImage.h"
#include "config/ControlNames.h"
#include "config/GenerateCommand.h"
#include "config/HexReader.h"
#include "platform/ApplicationText.h"

#include <emscripten/bind.h>
#include <string>
#include <string_view>
#include <utility>

namespace vardel::web {
namespace {

using emscripten::val;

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
    return ShownImage(image);
}

// Every setting's control and command-line option, in the window's order: [{control, option}].
val SettingNames() {
    val names = val::array();
    for (const auto& setting : kAllSettingNames) {
        val name = val::object();
        name.set("control", std::string(setting.Control));
        name.set("option", std::string(setting.Option));
        names.call<void>("push", name);
    }
    return names;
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
    emscripten::function("settingNames", &SettingNames);
    emscripten::constant("maxFileSize", static_cast<double>(kMaxHexTextSize));
}

} // namespace vardel::web
