#include "ReadBack.h"

#include "BoardError.h"
#include "config/HexReader.h"
#include "config/HexWriter.h"
#include "platform/IntConversion.h"

#include <algorithm>
#include <tuple>

namespace vardel {
namespace {

// How many runs of addresses a message names before it stops counting.
constexpr std::size_t kNamedRuns = 4;

std::string Bytes(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (const auto byte : bytes) {
        text += (text.empty() ? "" : " ") + IntToHex(byte, 2);
    }
    return text;
}

// "100", "100 to 103": a run of addresses.
std::string RunText(std::uint32_t first, std::uint32_t last) {
    return first == last ? std::to_string(first)
                         : std::to_string(first) + " to " + std::to_string(last);
}

} // namespace

TConfigImage BoardImage(const TEepromBytes& eeprom) {
    try {
        return ReadConfigImage(IntelHexText(eeprom));
    } catch (const EHexFormatError& error) {
        throw EBoardError("the board's EEPROM: " + error.Message());
    }
}

TEepromBytes EepromFromHex(std::string_view text, std::size_t size) {
    THexMemory memory;
    try {
        memory = ReadIntelHex(text);
    } catch (const EHexFormatError& error) {
        throw EBoardError("the board's EEPROM, as read back: " + error.Message());
    }
    TEepromBytes bytes(size);
    for (std::uint32_t address = 0; address < size; ++address) {
        const auto byte = memory.Bytes.find(address);
        if (byte == memory.Bytes.end()) {
            throw EBoardError("the board's EEPROM, as read back, has no byte at address " +
                              std::to_string(address));
        }
        bytes[address] = byte->second.Value;
    }
    return bytes;
}

std::vector<std::uint32_t> DifferingAddresses(const TEepromBytes& one, const TEepromBytes& other,
                                              std::uint32_t first) {
    std::vector<std::uint32_t> differing;
    const std::size_t size = std::max(one.size(), other.size());
    for (std::size_t address = first; address < size; ++address) {
        if (address >= one.size() || address >= other.size() || one[address] != other[address]) {
            differing.push_back(static_cast<std::uint32_t>(address));
        }
    }
    return differing;
}

std::string AddressesText(const std::vector<std::uint32_t>& addresses) {
    std::vector<std::string> runs;
    std::size_t more = 0;
    for (std::size_t i = 0; i < addresses.size();) {
        std::size_t end = i;
        while (end + 1 < addresses.size() && addresses[end + 1] == addresses[end] + 1) {
            ++end;
        }
        if (runs.size() < kNamedRuns) {
            runs.push_back(RunText(addresses[i], addresses[end]));
        } else {
            ++more;
        }
        i = end + 1;
    }
    std::string text = addresses.size() == 1 ? "address " : "addresses ";
    for (std::size_t i = 0; i < runs.size(); ++i) {
        text += (i == 0 ? "" : (i + 1 == runs.size() && more == 0 ? " and " : ", ")) + runs[i];
    }
    if (more > 0) {
        text += " and " + std::to_string(more) + " more";
    }
    return text;
}

void CheckWrittenEeprom(const TEepromBytes& before, const TEepromBytes& after,
                        std::span<const std::uint8_t> written, const std::string& restoreAdvice) {
    if (after.size() < written.size()) {
        throw EBoardError("the board's EEPROM, as read back, holds " +
                          std::to_string(after.size()) + " bytes, fewer than the " +
                          std::to_string(written.size()) + " written");
    }
    const auto [wrote, held] = std::mismatch(written.begin(), written.end(), after.begin());
    if (wrote != written.end()) {
        // The configuration's bytes are shown whole; a difference further on by its address.
        constexpr std::size_t kImageSize = std::tuple_size_v<TConfigImage>;
        const auto first = static_cast<std::size_t>(wrote - written.begin());
        if (first < kImageSize) {
            const std::size_t shown = std::min(kImageSize, written.size());
            throw EBoardError("the board holds " + Bytes({after.data(), shown}) +
                              " at addresses 0 to " + std::to_string(shown - 1) +
                              " after the write, not the " + Bytes(written.first(shown)) +
                              " written");
        }
        const TEepromBytes wanted(written.begin(), written.end());
        const TEepromBytes got(after.begin(), after.begin() + static_cast<long>(written.size()));
        throw EBoardError("the board holds other bytes than were written at EEPROM " +
                          AddressesText(DifferingAddresses(wanted, got, 0)) + " (at " +
                          std::to_string(first) + ": " + IntToHex(*held, 2) + ", not " +
                          IntToHex(*wrote, 2) + ")");
    }
    const auto changed =
        DifferingAddresses(before, after, static_cast<std::uint32_t>(written.size()));
    if (!changed.empty()) {
        throw EBoardError("the write changed EEPROM " + AddressesText(changed) +
                          " as well, which it must leave as they were: the board holds other "
                          "bytes there than before the write; " +
                          restoreAdvice);
    }
}

} // namespace vardel
