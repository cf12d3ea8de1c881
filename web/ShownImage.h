#pragma once

#include "config/ConfigImage.h"

#include <emscripten/val.h>
#include <string>

namespace vardel::web {

// What an image holds, for the page: {ok: true, driver, homing, resolution, x, y, bytes, notes},
// the notes naming what the window never writes.
emscripten::val ShownImage(const TConfigImage& image);

// {ok, <field>: text}: a refusal's message, or a file's text.
emscripten::val Outcome(bool ok, const char* field, const std::string& text);

} // namespace vardel::web
