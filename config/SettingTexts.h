#pragma once

#include "ControlNames.h"
#include "platform/Exceptions.h"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vardel {

// A list setting's text that means no entry of its list, or several.
class ESettingTextError : public Exception {
public:
    using Exception::Exception;
};

// The window's settings as typed, each under its option on vardel-eep's command line
// (kAllSettingNames: "--x-mode"); a new one holds the window's initial settings. A list's text
// means its entry as ListEntriesMeant reads it; a number's is the entry's text.
class TSettingTexts {
public:
    TSettingTexts();

    // The option's index in kAllSettingNames; none for a name that is no setting's option.
    static std::optional<std::size_t> IndexOf(std::string_view option);

    // The text of the setting `option`; throws std::out_of_range for a name that is no option.
    [[nodiscard]] std::string& operator[](std::string_view option);
    [[nodiscard]] const std::string& At(std::string_view option) const;

private:
    static std::size_t Index(std::string_view option);

    std::array<std::string, kAllSettingNames.size()> texts_;
};

// An entry that the Generate command clamped to its limit, as the window turns it red.
struct TClampedEntry {
    std::string_view Option; // "--x-angle"
    std::string Axis;        // "X-Axis"
    std::string Quantity;    // "angle"
    std::string Entered;     // "400"
    std::string Used;        // "360"
};
using TClampNotice = std::function<void(const TClampedEntry&)>;

// Runs "create EE config file" over the texts in place of the window's controls, with its checks,
// clamps and messages, up to the save: the file's text. Throws ESettingTextError for a list text
// that means no entry or several, and the command's own errors for everything it refuses.
std::string MakeConfigText(const TSettingTexts& texts, const TClampNotice& clamped);

// The same command saving the file as `file`, whole or not at all.
void SaveConfigFile(const TSettingTexts& texts, const std::filesystem::path& file,
                    const TClampNotice& clamped);

} // namespace vardel
