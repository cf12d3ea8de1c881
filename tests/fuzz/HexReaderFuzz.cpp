// The Intel HEX reader on arbitrary text: it either reads it or refuses it with a format error on
// a line the text has; nothing else may happen. And whatever image the writer makes, taken from
// the same input, reads back unchanged.
#include "config/ConfigFile.h"
#include "config/HexReader.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

void ReadArbitraryText(const std::string& text) {
    const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    try {
        const auto memory = vardel::ReadIntelHex(text);
        if (memory.EndLine < 1 || memory.EndLine > lines) {
            std::abort();
        }
    } catch (const vardel::EHexFormatError& error) {
        if (error.Line() < 1 || error.Line() > lines || error.Message().empty()) {
            std::abort();
        }
    }
}

void WrittenImageReadsBack(const std::uint8_t* data, std::size_t size) {
    vardel::TConfigImage image{};
    std::copy_n(data, std::min(size, image.size()), image.begin());
    image[0] = vardel::kImageMarker;
    std::string file;
    for (const auto& line : vardel::FormatConfigFile(image)) {
        file += line + "\r\n";
    }
    if (vardel::ReadConfigImage(file) != image) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
    ReadArbitraryText(std::string(reinterpret_cast<const char*>(data), size));
    WrittenImageReadsBack(data, size);
    return 0;
}
