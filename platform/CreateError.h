#pragma once

#include <filesystem>
#include <string>

namespace vardel {

// Throws EFCreateError with the message "Datei "<full path>" kann nicht erstellt werden. <text>":
// the file as the user named it, made absolute and normalised, and the system's text for the
// cause without its trailing line break, blanks and periods.
[[noreturn]] void ThrowCreateError(const std::filesystem::path& fileName,
                                   const std::string& systemText);

} // namespace vardel
