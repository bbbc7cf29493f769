#pragma once
#include <stdexcept>
#include <string>

// Raised when the folder tree cannot select a path.
class TShellTreeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
