#pragma once

// How warnings spell what they name: the offending text in backticks, a
// suggestion when a known name is close, counts with thousands separators.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quillstead::diagnostics {

// The text in backticks: "`suite`".
std::string in_backticks(std::string_view text);

// The message, then "; did you mean `x`?" when a known name is close to `typed`.
std::string with_suggestion(std::string message, std::string_view typed,
                            std::span<const std::string_view> known);

// The count as people write it in English: "12,345".
std::string with_thousands(std::size_t count);

} // namespace quillstead::diagnostics
