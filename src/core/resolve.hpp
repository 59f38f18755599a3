#pragma once

// Standards and skills as a selection gives them (selection.hpp chooses
// them); `context` prints them as JSON (cli/json_format).

#include "graph.hpp"
#include "skill.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillstead {

struct ResolvedStandard {
  std::string id;
  std::string path; // invalid UTF-8 replaced by U+FFFD
  std::string rule;
  std::vector<std::string> relates_to;
};

struct ResolvedSkill {
  std::string id; // the name the catalog registers it under
  std::string name;
  std::string description;
};

// A standard that a selection holds, and why: "must-read", "keyword `K`" (with
// " (as `FORM`)" when the prompt used another form of it) or "path `GLOB`
// matched `PATH`".
struct ExplainedStandard {
  ResolvedStandard standard;
  std::string reason;
};

ResolvedStandard to_resolved(const StandardGraph& graph, const Standard& standard);
ResolvedSkill to_resolved_skill(const Skill& skill);

} // namespace quillstead
