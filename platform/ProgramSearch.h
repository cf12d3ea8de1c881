#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace vardel {

// The running program's file, or none when the system cannot tell.
std::optional<std::filesystem::path> ExecutablePath();

// A program of that name (on Windows, with ".exe" added) in a folder of the PATH variable, as
// the shell would find it; relative entries of PATH, and so the current folder, are not searched.
std::optional<std::filesystem::path> FindOnPath(std::string_view name);

// The program's file name on this system: "avrdude" here, "avrdude.exe" on Windows.
std::filesystem::path ProgramFileName(std::string_view name);

} // namespace vardel
