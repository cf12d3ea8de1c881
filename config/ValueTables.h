#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vardel {

// One entry of a selection list and the code it stands for.
struct TListEntry {
    std::string_view Text;
    std::int32_t Code;
};

// A selection list: the entries in the order the window shows them, and the code of every index
// that is not one of them, -1 (nothing selected) included.
struct TValueTable {
    std::span<const TListEntry> Entries;
    std::int32_t OtherCode;

    [[nodiscard]] constexpr std::int32_t CodeOf(std::int32_t index) const {
        if (index >= 0 && static_cast<std::size_t>(index) < Entries.size()) {
            return Entries[static_cast<std::size_t>(index)].Code;
        }
        return OtherCode;
    }

    // The text of the first entry that stands for the code; none when no entry does.
    [[nodiscard]] constexpr std::optional<std::string_view> TextOf(std::int32_t code) const {
        for (const auto& entry : Entries) {
            if (entry.Code == code) {
                return entry.Text;
            }
        }
        return std::nullopt;
    }
};

namespace detail {
// Driver code: bits 0-1 of the flags byte.
inline constexpr std::array<TListEntry, 4> kDriverEntries{{
    {"bipolar    [L298]", 0},
    {"unipolar  [ULN2803]", 1},
    {"STP/DIR [A4988]", 2},
    {"STP/DIR + PWM", 3},
}};
// Homing code: bits 2-3 of the flags byte. No entry stands for code 3.
inline constexpr std::array<TListEntry, 3> kHomingEntries{{
    {"simultaneous", 0},
    {"X axis first", 1},
    {"Y axis first", 2},
}};
// Resolution: bit 7 of the flags byte.
inline constexpr std::array<TListEntry, 2> kResolutionEntries{{
    {"  8 bit", 0},
    {"16 bit", 1},
}};
// Full-step angle in tenths of a degree.
inline constexpr std::array<TListEntry, 3> kFullStepEntries{{
    {"18.0", 180},
    {"7.5", 75},
    {"1.8", 18},
}};
// Steps per full step.
inline constexpr std::array<TListEntry, 5> kStepModeEntries{{
    {"full step", 1},
    {"half step", 2},
    {"1/4 step", 4},
    {"1/8 step", 8},
    {"1/16 step", 16},
}};
} // namespace detail

inline constexpr TValueTable kDriverTable{detail::kDriverEntries, 3};
inline constexpr TValueTable kHomingTable{detail::kHomingEntries, 3};
inline constexpr TValueTable kResolutionTable{detail::kResolutionEntries, 1};
inline constexpr TValueTable kFullStepTable{detail::kFullStepEntries, 18};
inline constexpr TValueTable kStepModeTable{detail::kStepModeEntries, 16};

} // namespace vardel
