#pragma once

#include "config/SettingTexts.h"

#include <CLI/CLI.hpp>
#include <vector>

namespace vardel::cli {

// Adds the window's settings as options to a command: --driver, --homing, --resolution and, per
// axis, --x-full-step ... --y-acceleration, each into its text in `settings`. A list option's help
// names its entries. Returns the options added.
std::vector<CLI::Option*> AddSettingOptions(CLI::App& command, TSettingTexts& settings);

} // namespace vardel::cli
