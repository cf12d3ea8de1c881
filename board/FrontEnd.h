#pragma once

#include <string>
#include <string_view>

namespace vardel {

// Which tool the user works in: the board's messages give each its own words for what to do
// ("--programmer usbasp" on the command line, "Programmer: usbasp" in a window).
enum class TFrontEnd {
    CommandLine,
    Window,
    Page,
};

// How the user says that the board's boot loader reads and writes EEPROM, as the end of a
// sentence: "say so with --boot-loader-writes-eeprom".
std::string HowToVouch(TFrontEnd frontEnd);

// The ISP programmers to reach the EEPROM through instead of a boot loader, in parentheses.
std::string IspProgrammers(TFrontEnd frontEnd);

// How the user names another avrdude: "name it with --avrdude PATH".
std::string HowToNameAvrdude(TFrontEnd frontEnd);

// How the user names another file for the backup, where a tool lets them.
std::string HowToNameBackup(TFrontEnd frontEnd);

// How the user puts the whole EEPROM back from the backup at `backup`.
std::string HowToRestoreWhole(TFrontEnd frontEnd, std::string_view backup);

} // namespace vardel
