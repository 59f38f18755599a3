#pragma once

// Doubles written with the fewest digits that read back as the same value, in
// either of two layouts. Knows nothing of quillstead.

#include <string>

namespace quillstead::float_format {

// A finite value as sign, digits and decimal point: the value is
// 0.<digits> times ten to the power `point`, negated when `negative`. The
// digits are the fewest that read back as the value; zero is the digit "0".
struct ShortestDecimal {
  bool negative = false;
  std::string digits;
  int point = 0;
};

ShortestDecimal shortest_decimal(double value);

// Written out without an exponent, always with a decimal point and a digit on
// each side of it: 1000.0, 0.0001, -1.5, 0.0.
std::string positional_text(const ShortestDecimal& decimal);

// One digit, the others after a decimal point when there are any, then "e" and
// the exponent: 1e-7, 1.5e16, -2e300.
std::string exponential_text(const ShortestDecimal& decimal);

} // namespace quillstead::float_format
