#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vardel {

// File names cross the core as UTF-8 text. These convert them to and from the system's own path
// form (bytes on POSIX, UTF-16 on Windows) without a detour through a narrow code page.
std::filesystem::path PathFromUtf8(std::string_view text);
std::string PathText(const std::filesystem::path& path);

} // namespace vardel
