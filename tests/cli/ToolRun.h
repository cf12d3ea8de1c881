#pragma once

#include "cli/VardelEep.h"

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace vardel::test {

struct ToolResult {
    int exitCode;
    std::string out;
    std::string err;
};

// Runs vardel-eep in this process with the arguments and `input` as standard input.
inline ToolResult RunTool(const std::vector<std::string>& arguments,
                          const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int exitCode = cli::RunVardelEep(arguments, in, out, err);
    return {exitCode, out.str(), err.str()};
}

// A stream that takes nothing, as standard output on a full disk or a closed pipe.
class FullStreamBuffer final : public std::streambuf {
protected:
    int_type overflow(int_type /*c*/) override { return traits_type::eof(); }
    std::streamsize xsputn(const char* /*s*/, std::streamsize /*n*/) override { return 0; }
};

// Runs vardel-eep with standard output going to a stream that takes nothing.
inline ToolResult RunToolIntoFullOutput(const std::vector<std::string>& arguments,
                                        const std::string& input = "") {
    std::istringstream in(input);
    FullStreamBuffer full;
    std::ostream out(&full);
    std::ostringstream err;
    const int exitCode = cli::RunVardelEep(arguments, in, out, err);
    return {exitCode, "", err.str()};
}

// The whole file for a data record: the record and the end-of-file record, each ending in CR LF.
inline std::string FileOf(const std::string& dataRecord) {
    return dataRecord + "\r\n:00000001FF\r\n";
}

} // namespace vardel::test
