#pragma once

#include <string>
#include <string_view>

namespace vardel {

// UTF-8, the core's text, to and from UTF-16, the text of the Windows API.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

} // namespace vardel
