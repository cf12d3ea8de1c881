/*
 * Turns a Windows error code into the system's message as UTF-8, or "Error " and the number when
 * the system has no text for it.
 */
#include "SystemErrorText.h"

#include "WideText.h"

namespace vardel {

std::string SystemErrorText(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0,
        reinterpret_cast<wchar_t*>(&buffer), // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
        0, nullptr);
    if (length == 0 || buffer == nullptr) {
        return "Error " + std::to_string(error);
    }
    std::string text = Utf8FromWide({buffer, length});
    LocalFree(buffer);
    // System messages end in a line break, which would split the longer messages callers build.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

} // namespace vardel
