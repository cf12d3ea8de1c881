#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace vardel::cli {

// vardel-eep with its arguments (without the program name), reading `in` for "-" and writing to
// `out` and `err`; avrdude's progress goes to `err` too when it is a terminal. `batch` takes Enter
// on `in` when both are terminals. Returns the exit code: 0 done, 1 refused or a board failure, 2
// a usage error.
int RunVardelEep(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                 std::ostream& err, bool errIsTerminal = false, bool inIsTerminal = false);

} // namespace vardel::cli
