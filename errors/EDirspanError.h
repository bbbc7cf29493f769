#pragma once
#include <stdexcept>

// An error the program raises on purpose, such as a folder the tree cannot
// select. Like any other std::exception it ends in the unexpected-error
// report, which shows what() unchanged.
class EDirspanError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
