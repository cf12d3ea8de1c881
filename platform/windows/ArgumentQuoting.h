#pragma once

#include <string>
#include <vector>

namespace vardel {

// A Windows command line that hands each argument to the program just as it is, under the rules
// by which CommandLineToArgvW and the C runtime take it apart again: an argument with a blank or a
// quote in it is quoted, its quotes and the backslashes before them escaped.
std::wstring CommandLineOf(const std::vector<std::wstring>& arguments);

} // namespace vardel
