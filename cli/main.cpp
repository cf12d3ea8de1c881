#include "VardelEep.h"
#include "platform/CommandLine.h"

#include <iostream>

int main(int argc, char* argv[]) {
    // "-o -" writes the file's exact bytes, CR LF included, and "show -" reads them so.
    const vardel::TStandardStreams streams;
    return vardel::cli::RunVardelEep(vardel::CommandLineArguments(argc, argv), std::cin, std::cout,
                                     std::cerr, vardel::StandardErrorIsTerminal(),
                                     vardel::StandardInputIsTerminal());
}
