#include "ReadBack.h"

#include "BoardError.h"
#include "config/HexReader.h"
#include "platform/IntConversion.h"

#include <string>

namespace vardel {
namespace {

std::string Bytes(const TConfigImage& image) {
    std::string text;
    for (const auto byte : image) {
        text += (text.empty() ? "" : " ") + IntToHex(byte, 2);
    }
    return text;
}

} // namespace

TConfigImage BoardImage(std::string_view readBack) {
    try {
        return ReadConfigImage(readBack);
    } catch (const EHexFormatError& error) {
        throw EBoardError("the board's EEPROM, as read back: " + error.Message());
    }
}

void CheckReadBack(const TConfigImage& written, const TConfigImage& read) {
    if (read != written) {
        throw EBoardError("the board holds " + Bytes(read) +
                          " at addresses 0 to 7 after the "
                          "write, not the " +
                          Bytes(written) + " written");
    }
}

} // namespace vardel
