#pragma once

// The built-in suites and the pins that name them. A pin is "name@version";
// every version of a suite that quillstead has shipped stays built in, so a
// repository keeps what its pin names until it moves the pin on.

#include "compiled_catalog.hpp"
#include "skill.hpp"
#include "standard.hpp"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quillstead::suite {

// The pin that `init` writes and that a repository without a configuration gets.
inline constexpr std::string_view k_recommended_pin = "recommended@2";

// A pin split at its last "@".
struct Pin {
  std::string_view name;
  std::string_view version;
};

// Nothing for a text without "@".
std::optional<Pin> parse_pin(std::string_view text);

// A built-in suite: the pin that names it and its documents, in suite order.
struct Suite {
  std::string_view pin;
  std::span<const compiled_catalog::DocumentRow> standard_documents;
  std::span<const compiled_catalog::DocumentRow> skill_documents;
  std::vector<std::string_view> standard_ids;
  std::vector<std::string_view> skill_ids;
};

// The built-in suites, in byte order of their pins.
std::span<const Suite> all();

// The suite a pin names exactly; nothing for any other text.
const Suite* find_suite(std::string_view pin);

// The suite that k_recommended_pin names.
const Suite& recommended();

// The suite's standards and skills, in suite order.
using compiled_catalog::Detail;
std::vector<Standard> standards(const Suite& suite, Detail detail = Detail::whole);
std::vector<Skill> skills(const Suite& suite, Detail detail = Detail::whole);

// The text of the suite's standard with this id, as its document has it;
// empty when the suite has no such standard.
std::string_view standard_text(const Suite& suite, std::string_view id);

// Whether any built-in suite has a skill of this name.
bool is_builtin_skill(std::string_view name);

// The newest pin of the built-in suite that `pin` names at a lower version.
// Nothing for a newest pin, another name, or a higher or unreadable version:
// such a pin was written by a newer quillstead or by hand, and moving it down
// would quietly undo that setup.
std::optional<std::string_view> newer_pin(std::string_view pin);

} // namespace quillstead::suite
