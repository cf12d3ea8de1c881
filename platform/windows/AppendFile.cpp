/*
 * Appends text to a file, creating it if missing, and returns once the system has flushed it to
 * the disk; any failure throws with the path and the system's reason.
 */
#include "platform/AppendFile.h"

#include "SystemErrorText.h"
#include "platform/Exceptions.h"
#include "platform/PathText.h"

#include <windows.h>

#include <string>

namespace vardel {
namespace {

[[noreturn]] void Fail(const std::filesystem::path& path, DWORD error) {
    throw Exception(PathText(path) + ": " + SystemErrorText(error));
}

} // namespace

void AppendSynced(const std::filesystem::path& path, std::string_view text) {
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Fail(path, GetLastError());
    }
    DWORD written = 0;
    const BOOL wrote =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    if (wrote == FALSE || written != text.size() || FlushFileBuffers(file) == FALSE) {
        // A short write counts as success for WriteFile and sets no error, so ERROR_WRITE_FAULT
        // stands in. The code is taken before CloseHandle, which could overwrite it.
        const DWORD error =
            wrote == FALSE || written == text.size() ? GetLastError() : ERROR_WRITE_FAULT;
        CloseHandle(file);
        Fail(path, error);
    }
    CloseHandle(file);
}

} // namespace vardel
