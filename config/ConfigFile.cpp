/*
 * Delegates encoding and checksum to IntelHexRecord; the end record is constant text.
 */
#include "ConfigFile.h"

#include "HexWriter.h"

namespace vardel {

std::array<std::string, 2> FormatConfigFile(const TConfigImage& image) {
    return {IntelHexRecord(0x00, 0x0000, image), std::string(kEndOfFileRecord)};
}

} // namespace vardel
