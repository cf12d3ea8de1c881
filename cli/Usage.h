#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace vardel::cli {

// The checks of a command line that come before the parser, and the parser's complaints, said as
// a user understands them. Each throws EUsageError.

// The first argument must name a command; a misspelt one is met with the nearest command.
void CheckCommandWord(const std::vector<std::string>& arguments, const CLI::App& app);

// No option of `command` may be given twice: the second would silently win, or be refused in the
// parser's own words.
void CheckRepeatedOptions(const std::vector<std::string>& arguments, const CLI::App& command);

// The parser reads "--name=" with nothing after it as "--name" and then takes the next argument
// as its value. An option given so gets the empty text instead, wherever it stands.
std::vector<std::string> WithEmptyValuesKept(const std::vector<std::string>& arguments,
                                             const CLI::App& command);

// What the parser's "not expected" means: the first argument `command` does not take, with the
// nearest option for a misspelt one.
std::string UnexpectedArgumentMessage(const CLI::App& app, const CLI::App& command);

} // namespace vardel::cli
