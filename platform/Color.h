#pragma once

namespace vardel {

// The background colours an entry can be given.
enum class TColor {
    clWindow, // the normal background of an entry
    clRed,    // pure red: the entry was clamped to its limit
};

} // namespace vardel
