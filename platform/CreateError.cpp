#include "CreateError.h"

#include "Exceptions.h"
#include "PathText.h"

namespace vardel {

void ThrowCreateError(const std::filesystem::path& fileName, const std::string& systemText) {
    // The working directory is looked up only here, when a message is needed.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(fileName, ec);
    const std::filesystem::path shown = ec ? fileName : absolute.lexically_normal();
    std::string text = systemText;
    const auto end = text.find_last_not_of(" .\r\n");
    text.erase(end == std::string::npos ? 0 : end + 1);
    throw EFCreateError("Datei \"" + PathText(shown) + "\" kann nicht erstellt werden. " + text);
}

} // namespace vardel
