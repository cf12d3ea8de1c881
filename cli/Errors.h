#pragma once

#include <stdexcept>

namespace vardel::cli {

// A command line that asks for something the tool does not offer (exit code 2).
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file to read that cannot be had (exit code 1).
class EInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace vardel::cli
