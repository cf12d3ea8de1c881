#pragma once

#include <filesystem>
#include <string_view>

namespace vardel {

// Makes `fileName` hold exactly `bytes`. A regular file (or a new one) is replaced all or nothing:
// the bytes go to a new file beside the target, are flushed to disk, and the new file then
// replaces the target in one step. A symbolic link is written through and stays a link. A target
// that cannot be opened for writing is not replaced.
//
// What a replaced file keeps differs by system: on POSIX its permission bits; on Windows its
// attributes and its security descriptor (the system's own replace keeps them), and a read-only
// file is refused.
//
// A target that exists and is no regular file (a device such as /dev/null, NUL or COM1, a FIFO,
// standard output) is written in place, as any program writes to it; nothing is renamed or
// removed.
//
// Throws EFCreateError ("Datei "<full path>" kann nicht erstellt werden. <system text>") when the
// file cannot be created or replaced, and EWriteError when writing it fails. After either, an
// existing regular file is unchanged and no temporary file remains; a device holds what it took.
void ReplaceFileContents(const std::filesystem::path& fileName, std::string_view bytes);

} // namespace vardel
