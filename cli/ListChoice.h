#pragma once

#include "config/ValueTables.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vardel::cli {

// The index of the list entry a typed text picks: blanks at both ends are dropped and runs of
// blanks count as one, on both sides; then the first entry in list order that starts with the
// text, case ignored, is chosen. None for a text that is empty or matches no entry.
std::optional<std::int32_t> ChooseListEntry(const TValueTable& table, std::string_view text);

// The entries of a list for a message: "a", "b", "c".
std::string ListChoices(const TValueTable& table);

} // namespace vardel::cli
