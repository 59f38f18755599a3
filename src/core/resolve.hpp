#pragma once

// Which standards and skills are relevant to a prompt or to changed paths.

#include "graph.hpp"
#include "keyword_forms.hpp"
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

// Must-read standards, and those matching the prompt by keyword or a path by glob;
// superseded standards never. Keeps node order. `forms` says which spellings
// of a keyword the prompt may use, here and below.
std::vector<ResolvedStandard> resolve(const StandardGraph& graph,
                                      const std::optional<std::string>& prompt,
                                      const std::vector<std::string>& paths,
                                      KeywordForms forms = KeywordForms::exact);

// A standard that resolve selects, and why: "must-read", "keyword `K`" (with
// " (as `FORM`)" when the prompt used another form of it) or "path `GLOB`
// matched `PATH`".
struct ExplainedStandard {
  ResolvedStandard standard;
  std::string reason;
};

// What resolve selects, each with the first reason that holds in the order
// resolve tests them: must-read; then the document's keywords in their order;
// then each given path in turn against the document's globs in their order.
std::vector<ExplainedStandard> resolve_explained(const StandardGraph& graph,
                                                 const std::optional<std::string>& prompt,
                                                 const std::vector<std::string>& paths,
                                                 KeywordForms forms = KeywordForms::exact);

// Standards whose keywords match the prompt; must-read plays no part.
std::vector<ResolvedStandard> resolve_by_keyword_only(const StandardGraph& graph,
                                                      std::string_view prompt,
                                                      KeywordForms forms = KeywordForms::exact);

// Standards whose paths match one of `paths`, superseded ones left out, and
// must-read ones too: those reach every agent session at its start already.
std::vector<ResolvedStandard> resolve_by_paths_only(const StandardGraph& graph,
                                                    const std::vector<std::string>& paths);

std::vector<ResolvedSkill> resolve_skills(const std::vector<Skill>& skills,
                                          const std::optional<std::string>& prompt,
                                          const std::vector<std::string>& paths,
                                          KeywordForms forms = KeywordForms::exact);

std::vector<ResolvedSkill> resolve_skills_by_keyword_only(const std::vector<Skill>& skills,
                                                          std::string_view prompt,
                                                          KeywordForms forms = KeywordForms::exact);

std::vector<ResolvedSkill> resolve_skills_by_paths_only(const std::vector<Skill>& skills,
                                                        const std::vector<std::string>& paths);

ResolvedStandard to_resolved(const StandardGraph& graph, const Standard& standard);
ResolvedSkill to_resolved_skill(const Skill& skill);

} // namespace quillstead
