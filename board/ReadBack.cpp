#include "ReadBack.h"

#include "BoardError.h"
#include "config/HexReader.h"
#include "platform/IntConversion.h"

#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace vardel {
namespace {

// How many runs of changed addresses a message names before it stops counting.
constexpr std::size_t kNamedRuns = 4;

std::string Bytes(const TConfigImage& image) {
    std::string text;
    for (const auto byte : image) {
        text += (text.empty() ? "" : " ") + IntToHex(byte, 2);
    }
    return text;
}

THexMemory Read(std::string_view text, const char* when) {
    try {
        return ReadIntelHex(text);
    } catch (const EHexFormatError& error) {
        throw EBoardError(std::string("the board's EEPROM, as read ") + when + ": " +
                          error.Message());
    }
}

// "100", "100 to 103": a run of addresses.
std::string RunText(std::uint32_t first, std::uint32_t last) {
    return first == last ? std::to_string(first)
                         : std::to_string(first) + " to " + std::to_string(last);
}

// The addresses from 8 on whose bytes differ between the two reads, or that only one of them has.
std::vector<std::uint32_t> ChangedAddresses(const THexMemory& before, const THexMemory& after) {
    std::set<std::uint32_t> addresses;
    for (const auto* memory : {&before, &after}) {
        for (const auto& [address, byte] : memory->Bytes) {
            if (address >= std::tuple_size_v<TConfigImage>) {
                addresses.insert(address);
            }
        }
    }
    std::vector<std::uint32_t> changed;
    for (const auto address : addresses) {
        const auto was = before.Bytes.find(address);
        const auto is = after.Bytes.find(address);
        if (was == before.Bytes.end() || is == after.Bytes.end() ||
            was->second.Value != is->second.Value) {
            changed.push_back(address);
        }
    }
    return changed;
}

std::string ChangedText(const std::vector<std::uint32_t>& changed) {
    std::vector<std::string> runs;
    std::size_t more = 0;
    for (std::size_t i = 0; i < changed.size();) {
        std::size_t end = i;
        while (end + 1 < changed.size() && changed[end + 1] == changed[end] + 1) {
            ++end;
        }
        if (runs.size() < kNamedRuns) {
            runs.push_back(RunText(changed[i], changed[end]));
        } else {
            ++more;
        }
        i = end + 1;
    }
    std::string text = changed.size() == 1 ? "address " : "addresses ";
    for (std::size_t i = 0; i < runs.size(); ++i) {
        text += (i == 0 ? "" : (i + 1 == runs.size() && more == 0 ? " and " : ", ")) + runs[i];
    }
    if (more > 0) {
        text += " and " + std::to_string(more) + " more";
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

TEepromReads SplitEepromReads(std::string_view output) {
    // avrdude ends each Intel HEX text with the end-of-file record on a line of its own.
    constexpr std::string_view kEnd = ":00000001FF";
    TEepromReads reads;
    std::size_t from = 0;
    for (std::string* read : {&reads.Before, &reads.After}) {
        const auto end = output.find(kEnd, from);
        if (end == std::string_view::npos) {
            break;
        }
        const auto lineEnd = output.find('\n', end);
        const auto next = lineEnd == std::string_view::npos ? output.size() : lineEnd + 1;
        *read = std::string(output.substr(from, next - from));
        from = next;
    }
    return reads;
}

TConfigImage CheckWrittenEeprom(const TEepromReads& reads, const TConfigImage& written) {
    const THexMemory before = Read(reads.Before, "before the write");
    const THexMemory after = Read(reads.After, "back");
    // The bytes as they are, before they are read as a configuration: what the board holds
    // instead of the image need not be one.
    TConfigImage held{};
    for (std::uint32_t address = 0; address < held.size(); ++address) {
        const auto byte = after.Bytes.find(address);
        if (byte == after.Bytes.end()) {
            throw EBoardError("the board's EEPROM, as read back, has no byte at address " +
                              std::to_string(address));
        }
        held[address] = byte->second.Value;
    }
    CheckReadBack(written, held);
    if (const auto changed = ChangedAddresses(before, after); !changed.empty()) {
        throw EBoardError("the write changed EEPROM " + ChangedText(changed) +
                          " as well, which it must leave as they were: the board holds other "
                          "bytes there than before the write");
    }
    return held;
}

} // namespace vardel
