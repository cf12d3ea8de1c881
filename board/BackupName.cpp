#include "BackupName.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iomanip>
#include <sstream>

namespace vardel {
namespace {

bool Allowed(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

// A word as a part of a file name: any character but letters, digits, "." and "-" becomes "-",
// so that "_" separates the name's parts.
std::string NamePart(std::string_view word, const char* none) {
    std::string part;
    for (const char c : word) {
        part += Allowed(c) && c != '_' ? c : '-';
    }
    // No hidden file, and no name of dots alone.
    part.erase(0, part.find_first_not_of('.'));
    return part.empty() ? none : part;
}

// The port's own name, as a part of a file name: "/dev/ttyUSB0" is "ttyUSB0", "\\.\COM5" "COM5",
// "net:host:5000" "net-host-5000".
std::string PortPart(std::string_view port) {
    if (const auto slash = port.find_last_of("/\\"); slash != std::string_view::npos) {
        port.remove_prefix(slash + 1);
    }
    return NamePart(port, "board");
}

constexpr std::string_view kExtension = ".eep";
constexpr std::string_view kStampFormat = "%Y-%m-%d_%H-%M-%S";
constexpr std::size_t kStampLength = 19; // "2026-12-25_10-15-03"
constexpr std::string_view kBoardWord = "board";

// A run's tag in a name, after the port: "board3" and the serial number, either one or both.
std::optional<TBackupTag> ReadTag(std::string_view text) {
    TBackupTag tag;
    if (text.empty()) {
        return tag;
    }
    const std::string_view first = text.substr(0, text.find('_'));
    if (first.starts_with(kBoardWord)) {
        const std::string_view digits = first.substr(kBoardWord.size());
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), tag.Sequence);
        if (error != std::errc() || end != digits.data() + digits.size() || tag.Sequence < 1) {
            return std::nullopt;
        }
        text.remove_prefix(std::min(text.size(), first.size() + 1));
    }
    if (text.find('_') != std::string_view::npos) {
        return std::nullopt;
    }
    tag.Serial = std::string(text);
    return tag;
}

} // namespace

std::string BackupFileName(const std::tm& time, std::string_view part, std::string_view port,
                           int attempt, const TBackupTag& tag) {
    std::array<char, 32> stamp{};
    const std::size_t length =
        std::strftime(stamp.data(), stamp.size(), kStampFormat.data(), &time);
    std::string name =
        std::string(stamp.data(), length) + "_" + NamePart(part, "part") + "_" + PortPart(port);
    if (tag.Sequence > 0) {
        name += "_" + std::string(kBoardWord) + std::to_string(tag.Sequence);
    }
    if (!tag.Serial.empty()) {
        name += "_" + NamePart(tag.Serial, "serial");
    }
    if (attempt > 1) {
        name += "-" + std::to_string(attempt);
    }
    return name + std::string(kExtension);
}

std::optional<TBackupName> ReadBackupName(std::string_view fileName) {
    if (!fileName.ends_with(kExtension) || fileName.size() < kStampLength + 4) {
        return std::nullopt;
    }
    fileName.remove_suffix(kExtension.size());
    TBackupName name;
    const std::string stamp(fileName.substr(0, kStampLength));
    std::istringstream in(stamp);
    in >> std::get_time(&name.Time, kStampFormat.data());
    if (in.fail() || fileName[kStampLength] != '_') {
        return std::nullopt;
    }
    fileName.remove_prefix(kStampLength + 1);
    const auto separator = fileName.find('_');
    if (separator == std::string_view::npos || separator == 0) {
        return std::nullopt;
    }
    name.Part = std::string(fileName.substr(0, separator));
    std::string_view port = fileName.substr(separator + 1);
    // A second backup in one second ends in "-2" and on, up to kNameAttempts.
    if (const auto dash = port.rfind('-'); dash != std::string_view::npos && dash > 0) {
        int attempt = 0;
        const std::string_view digits = port.substr(dash + 1);
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), attempt);
        if (error == std::errc() && end == digits.data() + digits.size() && attempt >= 2 &&
            attempt <= kNameAttempts) {
            port = port.substr(0, dash);
        }
    }
    const auto tagAt = port.find('_');
    const auto tag =
        ReadTag(tagAt == std::string_view::npos ? std::string_view{} : port.substr(tagAt + 1));
    if (!tag) {
        return std::nullopt;
    }
    name.Tag = *tag;
    name.Port = std::string(port.substr(0, tagAt));
    return name;
}

} // namespace vardel
