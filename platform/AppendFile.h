#pragma once

#include <filesystem>
#include <string_view>

namespace vardel {

// Adds `text` at the end of `path` (made when it is not there) and syncs it to disk before it
// returns, the folder too for a file just made. Throws Exception with the system's text when
// it cannot.
void AppendSynced(const std::filesystem::path& path, std::string_view text);

} // namespace vardel
