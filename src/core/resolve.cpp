#include "resolve.hpp"

#include "selectors.hpp"
#include "util/json_text.hpp"
#include "util/utf8.hpp"

#include <cstddef>
#include <optional>
#include <utility>

namespace quillstead {

namespace {

bool any_path_matches(const std::vector<std::string>& paths,
                      const std::vector<std::string>& patterns) {
  for (const std::string& path : paths) {
    if (path_matches(path, patterns)) {
      return true;
    }
  }
  return false;
}

// The prompt is prepared once per resolution, not once per document.
std::optional<KeywordPrompt> keyword_prompt(const std::optional<std::string>& prompt) {
  return prompt ? std::optional<KeywordPrompt>(std::in_place, *prompt) : std::nullopt;
}

bool is_selected(const Standard& standard, const std::optional<KeywordPrompt>& prompt,
                 const std::vector<std::string>& paths) {
  if (standard.must_read) {
    return true;
  }
  if (prompt && keyword_matches(*prompt, standard.keywords)) {
    return true;
  }
  return any_path_matches(paths, standard.paths);
}

void write_json_object(std::string& out, const ResolvedStandard& standard) {
  out += "{\"id\":";
  json_text::append_json_string(out, standard.id);
  out += ",\"path\":";
  json_text::append_json_string(out, standard.path);
  out += ",\"rule\":";
  json_text::append_json_string(out, standard.rule);
  out += ",\"relates-to\":[";
  for (std::size_t i = 0; i < standard.relates_to.size(); ++i) {
    if (i > 0) {
      out += ',';
    }
    json_text::append_json_string(out, standard.relates_to[i]);
  }
  out += "]}";
}

} // namespace

std::vector<ResolvedStandard> resolve(const StandardGraph& graph,
                                      const std::optional<std::string>& prompt,
                                      const std::vector<std::string>& paths) {
  const auto prepared = keyword_prompt(prompt);
  std::vector<ResolvedStandard> selected;
  for (const Standard& standard : graph.standards()) {
    if (!graph.is_superseded(standard.id) && is_selected(standard, prepared, paths)) {
      selected.push_back(to_resolved(graph, standard));
    }
  }
  return selected;
}

std::vector<ResolvedStandard> resolve_by_keyword_only(const StandardGraph& graph,
                                                      std::string_view prompt) {
  const KeywordPrompt prepared(prompt);
  std::vector<ResolvedStandard> selected;
  for (const Standard& standard : graph.standards()) {
    if (!graph.is_superseded(standard.id) && keyword_matches(prepared, standard.keywords)) {
      selected.push_back(to_resolved(graph, standard));
    }
  }
  return selected;
}

std::vector<ResolvedStandard> resolve_by_paths_only(const StandardGraph& graph,
                                                    const std::vector<std::string>& paths) {
  std::vector<ResolvedStandard> selected;
  for (const Standard& standard : graph.standards()) {
    if (!standard.must_read && !standard.paths.empty() && !graph.is_superseded(standard.id) &&
        any_path_matches(paths, standard.paths)) {
      selected.push_back(to_resolved(graph, standard));
    }
  }
  return selected;
}

std::vector<ResolvedSkill> resolve_skills(const std::vector<Skill>& skills,
                                          const std::optional<std::string>& prompt,
                                          const std::vector<std::string>& paths) {
  const auto prepared = keyword_prompt(prompt);
  std::vector<ResolvedSkill> selected;
  for (const Skill& skill : skills) {
    bool by_keyword = prepared && keyword_matches(*prepared, skill.keywords);
    if (by_keyword || any_path_matches(paths, skill.paths)) {
      selected.push_back(to_resolved_skill(skill));
    }
  }
  return selected;
}

std::vector<ResolvedSkill> resolve_skills_by_keyword_only(const std::vector<Skill>& skills,
                                                          std::string_view prompt) {
  const KeywordPrompt prepared(prompt);
  std::vector<ResolvedSkill> selected;
  for (const Skill& skill : skills) {
    if (keyword_matches(prepared, skill.keywords)) {
      selected.push_back(to_resolved_skill(skill));
    }
  }
  return selected;
}

std::vector<ResolvedSkill> resolve_skills_by_paths_only(const std::vector<Skill>& skills,
                                                        const std::vector<std::string>& paths) {
  std::vector<ResolvedSkill> selected;
  for (const Skill& skill : skills) {
    if (any_path_matches(paths, skill.paths)) {
      selected.push_back(to_resolved_skill(skill));
    }
  }
  return selected;
}

ResolvedStandard to_resolved(const StandardGraph& graph, const Standard& standard) {
  ResolvedStandard resolved{standard.id, utf8::to_valid(standard.path.native()), standard.rule, {}};
  for (const Standard* related : graph.related_to(standard.id)) {
    resolved.relates_to.push_back(related->id);
  }
  return resolved;
}

ResolvedSkill to_resolved_skill(const Skill& skill) {
  return ResolvedSkill{skill.id, skill.name, skill.description};
}

std::string context_json(const std::vector<ResolvedStandard>& standards) {
  std::string out = "[";
  for (std::size_t i = 0; i < standards.size(); ++i) {
    if (i > 0) {
      out += ',';
    }
    write_json_object(out, standards[i]);
  }
  out += ']';
  return out;
}

} // namespace quillstead
