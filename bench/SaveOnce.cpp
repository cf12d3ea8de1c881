// Runs the Generate command N times (default 1) in the working directory: a fixed workload for
// counting instructions (callgrind) and system calls (strace) per save.
#include "config/GenerateCommand.h"
#include "support/FakeControls.h"

#include <cstdlib>

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 1;
    vardel::test::FakeWindow window;
    for (int i = 0; i < runs; ++i) {
        vardel::RunGenerateCommand(window.Controls());
    }
    return 0;
}
