#pragma once

#include "ValueTables.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vardel {

// The indexes of the list entries a typed text may mean, compared with blanks at both ends dropped,
// runs of blanks counted as one and case ignored: the one entry equal to the text, or else every
// entry that starts with it, in list order. None for an empty text or one that no entry starts
// with. Only a single index is a choice: the window shows the completed entry, a command line
// shows nothing, so a text that could mean several entries must not pick one of them.
std::vector<std::int32_t> ListEntriesMeant(const TValueTable& table, std::string_view text);

// The entries of a list for a message, with their blanks collapsed: "a", "b" and "c" (or, with
// `conjunction` "or", "a", "b" or "c").
std::string ListChoices(const TValueTable& table, const std::vector<std::int32_t>& indexes,
                        std::string_view conjunction = "and");

// Every index of the list, in order.
std::vector<std::int32_t> AllEntries(const TValueTable& table);

// An entry's text with its blanks collapsed, as it is typed on a command line.
std::string TypedText(std::string_view entry);

} // namespace vardel
