#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vardel {

// avrdude's terminal (-t), as a session reads it from avrdude's standard output: a prompt at the
// start of a line before each command, which Debian's build (with readline) echoes after the
// prompt and a build without readline does not; the lines of a dump; and, after the terminal,
// what the -U operations print there.
inline constexpr std::string_view kTerminalPrompt = "avrdude> ";

// The commands a session sends, each a line: the whole EEPROM dumped; the chip's signature read,
// which changes nothing and keeps a boot loader talking; and the terminal left, which lets
// avrdude go on with its -U operations.
inline constexpr std::string_view kDumpWholeEeprom = "dump eeprom 0 ...\n";
inline constexpr std::string_view kReadSignature = "sig\n";
inline constexpr std::string_view kQuitTerminal = "quit\n";

// Where each prompt in the output ends (the offset just past it), in order.
std::vector<std::size_t> PromptEnds(std::string_view output);

// The bytes of the dump lines in `text` ("0000  ff ff ... ff  |....|"), which must cover the
// addresses 0 to `size` - 1 in order, 16 a line. Throws EBoardError naming what is wrong.
std::vector<std::uint8_t> DumpedBytes(std::string_view text, std::size_t size);

// The Intel HEX text in `text` from its first record (a line beginning with ":") to the
// end-of-file record, or empty when there is none whole.
std::string_view IntelHexIn(std::string_view text);

} // namespace vardel
