/*
 * Turns a double into its shortest digits that read back as the same value, then lays them out
 * with or without an exponent. shortest_decimal takes apart the scientific text of std::to_chars
 * into sign, digits and point. Both layout functions only read that struct, so either one can
 * follow a single conversion.
 */
#include "float_format.hpp"

#include <array>
#include <charconv>
#include <string_view>

namespace quillstead::float_format {

ShortestDecimal shortest_decimal(double value) {
  // Scientific form gives the shortest digits that read back as the value.
  std::array<char, 64> buffer{};
  const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                     std::chars_format::scientific);
  std::string_view text(buffer.data(), static_cast<std::size_t>(written.ptr - buffer.data()));
  ShortestDecimal decimal;
  decimal.negative = text.starts_with('-');
  text.remove_prefix(decimal.negative ? 1 : 0);
  // Everything before the "e" minus the dot is the digits: "-1.5e+16" gives "15".
  const std::size_t e = text.find('e');
  for (const char c : text.substr(0, e)) {
    if (c != '.') {
      decimal.digits += c;
    }
  }
  std::string_view exponent_text = text.substr(e + 1);
  if (exponent_text.starts_with('+')) {
    exponent_text.remove_prefix(1);
  }
  int exponent = 0;
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  // A scientific d.ddd times ten to N equals 0.dddd times ten to N+1, so "1.5e+16" gives point 17.
  decimal.point = exponent + 1;
  return decimal;
}

std::string positional_text(const ShortestDecimal& decimal) {
  const std::string& digits = decimal.digits;
  const int length = static_cast<int>(digits.size());
  std::string out = decimal.negative ? "-" : "";
  // Digits "1" with point -3 gives "0.0001".
  if (decimal.point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-decimal.point), '0');
    out += digits;
  } else if (decimal.point >= length) {
    out += digits;
    out.append(static_cast<std::size_t>(decimal.point - length), '0');
    out += ".0";
  } else {
    const auto whole = static_cast<std::size_t>(decimal.point);
    out += digits.substr(0, whole);
    out += '.';
    out += digits.substr(whole);
  }
  return out;
}

std::string exponential_text(const ShortestDecimal& decimal) {
  std::string out = decimal.negative ? "-" : "";
  out += decimal.digits.front();
  if (decimal.digits.size() > 1) {
    out += '.';
    out += decimal.digits.substr(1);
  }
  out += 'e';
  // Takes back the +1 of shortest_decimal: point 17 prints as "e16".
  out += std::to_string(decimal.point - 1);
  return out;
}

} // namespace quillstead::float_format
