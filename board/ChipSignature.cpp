#include "ChipSignature.h"

#include "AvrdudeOutput.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

namespace vardel {
namespace {

// "1E 95 0F".
std::string SignatureText(const std::vector<std::uint8_t>& bytes) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += text.empty() ? "" : " ";
        text += kDigits[byte >> 4U];
        text += kDigits[byte & 0xFU];
    }
    return text;
}

// The signature in avrdude's last "device signature = 0x1e950f" line; none without one. avrdude
// prints it once per read: it reads FF FF FF or 00 00 00 three times.
std::optional<std::vector<std::uint8_t>> SignatureSaid(std::string_view messages) {
    constexpr std::string_view kSaid = "device signature = 0x";
    const auto at = messages.rfind(kSaid);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    for (auto digits = at + kSaid.size(); digits + 2 <= messages.size(); digits += 2) {
        std::uint8_t byte = 0;
        const char* first = messages.data() + digits;
        const auto [end, error] = std::from_chars(first, first + 2, byte, 16);
        if (error != std::errc() || end != first + 2) {
            break;
        }
        bytes.push_back(byte);
    }
    return bytes;
}

} // namespace

bool ArmsBySignature(const TProgrammerEntry& programmer) {
    return !programmer.BootLoader;
}

TChipAnswer ChipAnswerOf(const TResolvedConnection& connection, std::string_view messages,
                         std::optional<int> exitCode) {
    if (const auto said = SignatureSaid(messages)) {
        const auto all = [&said](std::uint8_t value) {
            return std::all_of(said->begin(), said->end(),
                               [value](std::uint8_t byte) { return byte == value; });
        };
        if (said->empty() || all(0xFF) || all(0x00)) {
            return {TChipPresence::None, {}};
        }
        if (*said == connection.Part.Signature) {
            return {TChipPresence::Part, {}};
        }
        return {TChipPresence::OtherChip, "the chip on the programmer answers with the signature " +
                                              SignatureText(*said) + ", not the " +
                                              connection.Part.Description + "'s " +
                                              SignatureText(connection.Part.Signature)};
    }
    // The programmer answered, and the chip did not take its first command.
    if (exitCode && messages.find("initialization failed") != std::string_view::npos) {
        return {TChipPresence::None, {}};
    }
    TAvrdudeOutput output(0);
    output.Add(messages, {});
    return {TChipPresence::NoProgrammer, output.FailureMessage(connection, exitCode)};
}

} // namespace vardel
