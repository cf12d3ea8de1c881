#pragma once

#include <filesystem>
#include <string_view>

namespace vardel {

// Makes `fileName` hold exactly `bytes`, all or nothing: the bytes go to a new file beside the
// target, are flushed to disk, and the new file then replaces the target in one rename. A symbolic
// link is written through; an existing file keeps its permission bits. A target that cannot be
// opened for writing is not replaced.
//
// Throws EFCreateError ("Datei "<full path>" kann nicht erstellt werden. <system text>") when the
// file cannot be created or replaced, and EWriteError when writing it fails. After either, an
// existing file is unchanged and no temporary file remains.
void ReplaceFileContents(const std::filesystem::path& fileName, std::string_view bytes);

} // namespace vardel
