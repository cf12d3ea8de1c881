#include "Strings.h"

#include "FileReplace.h"

namespace vardel {

std::string TStrings::Text() const {
    std::string text;
    for (const auto& line : Lines()) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void TStrings::SaveToFile(const std::filesystem::path& fileName) const {
    ReplaceFileContents(fileName, Text());
}

} // namespace vardel
