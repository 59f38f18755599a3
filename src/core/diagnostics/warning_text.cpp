/*
 * Builds pieces of warning text: quoting a name, appending a close-name suggestion, and grouping
 * digits by thousands.
 */
#include "warning_text.hpp"

#include "util/closest_name.hpp"

namespace quillstead::diagnostics {

std::string in_backticks(std::string_view text) {
  return "`" + std::string(text) + "`";
}

std::string with_suggestion(std::string message, std::string_view typed,
                            std::span<const std::string_view> known) {
  const std::string suggestion = closest_name::did_you_mean(typed, known);
  // An empty result means no known name was close, so the message is returned unchanged.
  if (!suggestion.empty()) {
    message += "; " + suggestion;
  }
  return message;
}

std::string with_thousands(std::size_t count) {
  std::string digits = std::to_string(count);
  // Commas go in from the right every three digits: 1234567 gets one at index 4, then one at index
  // 1, giving 1,234,567.
  for (std::size_t at = digits.size(); at > 3;) {
    at -= 3;
    digits.insert(at, ",");
  }
  return digits;
}

} // namespace quillstead::diagnostics
