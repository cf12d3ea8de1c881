/*
 * Decodes a configuration image once and lays its settings, raw bytes and notes out as one
 * JavaScript object, and builds the short answers that carry a flag and one text.
 */
#include "ShownImage.h"

#include "config/ValueTables.h"

namespace vardel::web {
namespace {

using emscripten::val;

// A list code with its entry's text, or null for a code no entry has.
val Code(const TValueTable& table, std::int32_t code) {
    val entry = val::object();
    // Set even when the table has no such entry, so the page can still show the number.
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

} // namespace

val ShownImage(const TConfigImage& image) {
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
        // Copies each byte as a number, in image order, so the array does not depend on the
        // image's lifetime.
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

// The field is set after the flag, so it must not be "ok"; callers may add more, as ProductionRun
// adds "run".
val Outcome(bool ok, const char* field, const std::string& text) {
    val outcome = val::object();
    outcome.set("ok", ok);
    outcome.set(field, text);
    return outcome;
}

} // namespace vardel::web
