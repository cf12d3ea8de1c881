#pragma once

#include <istream>
#include <string>

namespace vardel::cli {

// The bytes of the file the user named ("-" is `in`), or EInputError with the system's reason. A
// file larger than the HEX reader takes is refused without being read to its end.
std::string ReadInput(const std::string& file, std::istream& in);

} // namespace vardel::cli
