#pragma once

#include <string>
#include <vector>

namespace vardel {

// The program's arguments after its name, as UTF-8 text whatever the system's code page.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Makes standard input and output pass bytes through unchanged, with no line-end translation, and
// a console show the UTF-8 text written to it.
void PrepareStandardStreams();

} // namespace vardel
