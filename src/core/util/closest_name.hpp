#pragma once

// "Did you mean": the known name closest to a mistyped one, by the number of
// single-character edits (insert, delete, replace, swap of two neighbours)
// that turn one into the other.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillstead::closest_name {

// The known name nearest to `typed`, when it is close enough to be the name
// meant: at most one edit for names of up to four characters, two up to eight,
// three beyond; "_" and "-" and letter case count as no edit. Failing that, a
// name that `typed` begins, for three characters or more ("claude" for
// "claude-code"). Ties go to the earlier name in `known`. Nothing when `typed`
// is itself known.
std::optional<std::string_view> find(std::string_view typed,
                                     std::span<const std::string_view> known);

// "did you mean `name`?" for the nearest name, or "" when none is close.
std::string did_you_mean(std::string_view typed, std::span<const std::string_view> known);

} // namespace quillstead::closest_name
