#pragma once
#include <string>

// This machine's name as the system gives it, for the scans it writes; empty
// when there is none.
std::string ThisHostName();
