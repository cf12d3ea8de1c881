#pragma once

#include <string>
#include <vector>

namespace vardel {

// The other programs that hold `port` open now, each as "NAME (process ID)", so far as this user
// may see them. Linux lets any number of programs open a serial port at once, and one that reads
// it (a serial monitor) takes the board's answers from avrdude. Windows lets only one open a COM
// port, and avrdude says so itself: there the list is empty.
std::vector<std::string> ProgramsHoldingPort(const std::string& port);

} // namespace vardel
