#pragma once

#include "BoardError.h"
#include "config/ConfigImage.h"
#include "config/SettingTexts.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vardel {

// One board's configuration in a production run's table of boards: its row (1 for the first
// after the header) and the image the row's settings make.
struct TBoardRow {
    std::size_t Row = 0;
    TConfigImage Image{};
};

// A table of boards that is refused: its row and column named.
class EBoardRowsError : public EBoardError {
public:
    using EBoardError::EBoardError;
};

// An entry of a row clamped to its limit, as the window clamps it.
using TRowClampNotice = std::function<void(std::size_t row, const TClampedEntry& clamped)>;

// Reads a table of boards (comma-separated, fields in double quotes where they hold a comma or a
// quote): a header of make's option names without "--" ("x-revolutions,y-acceleration"), then one
// row per board in order. Each row's image is what "create EE config file" makes of `settings`
// with the row's texts in place, with the window's checks; every row is checked here, before any
// board. Throws EBoardRowsError naming the row (and its line) and the column of the first fault.
std::vector<TBoardRow> ReadBoardRows(std::string_view table, const TSettingTexts& settings,
                                     const TRowClampNotice& clamped);

} // namespace vardel
