#pragma once
#include <string>

// "1.50 Kb": the size scaled to Gb, Mb, Kb or Bytes, two decimals after
// rounding to 8 significant digits, with the C library's current decimal
// separator (the user's, once the program has called setlocale).
std::string ChooseBestSizeScale(long double size);
