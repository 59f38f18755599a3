#pragma once

// The built-in suites and the pins that name them. A pin is "name@version";
// each suite is built in at its current version only, so a lower version is
// not loaded but can be moved up to the current pin.

#include "skill.hpp"
#include "standard.hpp"
#include "util/result.hpp"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quillstead::suite {

// The pin that a new configuration gets.
inline constexpr std::string_view k_recommended_pin = "recommended@1";

// A pin split at its last "@".
struct Pin {
  std::string_view name;
  std::string_view version;
};

// Nothing for a text without "@".
std::optional<Pin> parse_pin(std::string_view text);

// A built-in suite: the pin that names it and the ids of its documents, in suite order.
struct Suite {
  std::string_view pin;
  std::span<const std::string_view> standard_ids;
  std::span<const std::string_view> skill_ids;
};

// The suite a pin names exactly; nothing for any other text.
const Suite* find_suite(std::string_view pin);

// The suite that k_recommended_pin names.
const Suite& recommended();

// The suite's standards in suite order, or the first error met.
Result<std::vector<Standard>, StandardError> standards(const Suite& suite);

// The suite's skills in suite order.
std::vector<Skill> skills(const Suite& suite);

// The current pin of a built-in suite that `pin` names at a lower version.
// Nothing for a current pin, another name, or a higher or unreadable version:
// such a pin was written by a newer quillstead or by hand, and moving it down
// would quietly undo that setup.
std::optional<std::string_view> newer_pin(std::string_view pin);

} // namespace quillstead::suite
