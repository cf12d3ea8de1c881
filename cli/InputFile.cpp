#include "InputFile.h"

#include "Errors.h"
#include "config/HexReader.h"
#include "platform/PathText.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace vardel::cli {
namespace {

// At most one byte more than the limit, so that a larger input (/dev/zero, say) ends the read.
std::string ReadLimited(std::istream& stream, const std::string& shownName) {
    std::string bytes(kMaxHexTextSize + 1, '\0');
    stream.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(stream.gcount()));
    if (bytes.size() > kMaxHexTextSize) {
        throw EInputError(HexTextTooLargeMessage(shownName));
    }
    return bytes;
}

} // namespace

std::string ReadInput(const std::string& file, std::istream& in) {
    if (file == "-") {
        return ReadLimited(in, "<stdin>");
    }
    const std::filesystem::path path = PathFromUtf8(file);
    const auto fail = [&file](int error) {
        throw EInputError("cannot read " + file + ": " + std::generic_category().message(error));
    };
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        fail(EISDIR);
    }
    errno = 0;
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        fail(errno != 0 ? errno : ENOENT);
    }
    std::string bytes = ReadLimited(stream, file);
    if (stream.bad()) {
        fail(EIO);
    }
    return bytes;
}

} // namespace vardel::cli
