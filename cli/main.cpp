#include "VardelEep.h"

#include <iostream>

int main(int argc, char* argv[]) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return vardel::cli::RunVardelEep(arguments, std::cin, std::cout, std::cerr);
}
