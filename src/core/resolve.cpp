#include "resolve.hpp"

#include "selectors.hpp"
#include "util/json_text.hpp"
#include "util/utf8.hpp"

#include <cstddef>
#include <optional>
#include <utility>

namespace quillstead {

namespace {

// Pattern by pattern, so that each is looked up once however many paths a
// tool call names.
bool any_path_matches(const std::vector<std::string>& paths,
                      const std::vector<std::string>& patterns) {
  for (const std::string& pattern : patterns) {
    const auto glob = compiled_glob(pattern);
    if (!glob) {
      continue;
    }
    for (const std::string& path : paths) {
      if (glob->matches(path)) {
        return true;
      }
    }
  }
  return false;
}

// The prompt is prepared once per resolution, not once per document.
std::optional<KeywordPrompt> keyword_prompt(const std::optional<std::string>& prompt,
                                            KeywordForms forms) {
  return prompt ? std::optional<KeywordPrompt>(std::in_place, *prompt, forms) : std::nullopt;
}

// Why a standard is selected; the texts point into the standard and the paths.
struct Selection {
  enum class Cause { must_read, keyword, path };
  Cause cause = Cause::must_read;
  const std::string* keyword_or_glob = nullptr;
  const std::string* path = nullptr;
  std::optional<std::string_view> keyword_form; // into the prompt: another form it used
};

// The first reason that holds: must-read, then a keyword, then a path.
std::optional<Selection> selection_of(const Standard& standard,
                                      const std::optional<KeywordPrompt>& prompt,
                                      const std::vector<std::string>& paths) {
  if (standard.must_read) {
    return Selection{};
  }
  if (prompt) {
    if (const auto match = first_keyword_match(*prompt, standard.selectors.keywords)) {
      return Selection{Selection::Cause::keyword, match->keyword, nullptr, match->as_form};
    }
  }
  for (const std::string& path : paths) {
    if (const std::string* glob = first_matching_glob(path, standard.selectors.paths)) {
      return Selection{Selection::Cause::path, glob, &path, std::nullopt};
    }
  }
  return std::nullopt;
}

std::string reason_text(const Selection& selection) {
  switch (selection.cause) {
  case Selection::Cause::must_read:
    break;
  case Selection::Cause::keyword:
    if (selection.keyword_form) {
      return "keyword `" + *selection.keyword_or_glob + "` (as `" +
             std::string(*selection.keyword_form) + "`)";
    }
    return "keyword `" + *selection.keyword_or_glob + "`";
  case Selection::Cause::path:
    return "path `" + *selection.keyword_or_glob + "` matched `" + *selection.path + "`";
  }
  return "must-read";
}

// Calls `selected(standard, selection)` for each standard resolve selects, in node order.
template <typename Selected>
void for_each_selected(const StandardGraph& graph, const std::optional<std::string>& prompt,
                       const std::vector<std::string>& paths, KeywordForms forms,
                       Selected&& selected) {
  const auto prepared = keyword_prompt(prompt, forms);
  for (const Standard& standard : graph.standards()) {
    if (graph.is_superseded(standard.id)) {
      continue;
    }
    if (const auto selection = selection_of(standard, prepared, paths)) {
      selected(standard, *selection);
    }
  }
}

// The object's members up to and including "relates-to", without the closing brace.
void write_json_members(std::string& out, const ResolvedStandard& standard) {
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
  out += ']';
}

void write_json_object(std::string& out, const ResolvedStandard& standard) {
  write_json_members(out, standard);
  out += '}';
}

void write_json_object(std::string& out, const ExplainedStandard& explained) {
  write_json_members(out, explained.standard);
  out += ",\"reason\":";
  json_text::append_json_string(out, explained.reason);
  out += '}';
}

template <typename Entry> std::string json_array(const std::vector<Entry>& entries) {
  std::string out = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) {
      out += ',';
    }
    write_json_object(out, entries[i]);
  }
  out += ']';
  return out;
}

} // namespace

std::vector<ResolvedStandard> resolve(const StandardGraph& graph,
                                      const std::optional<std::string>& prompt,
                                      const std::vector<std::string>& paths, KeywordForms forms) {
  std::vector<ResolvedStandard> selected;
  for_each_selected(graph, prompt, paths, forms, [&](const Standard& standard, const Selection&) {
    selected.push_back(to_resolved(graph, standard));
  });
  return selected;
}

std::vector<ExplainedStandard> resolve_explained(const StandardGraph& graph,
                                                 const std::optional<std::string>& prompt,
                                                 const std::vector<std::string>& paths,
                                                 KeywordForms forms) {
  std::vector<ExplainedStandard> selected;
  for_each_selected(graph, prompt, paths, forms,
                    [&](const Standard& standard, const Selection& selection) {
                      selected.push_back({to_resolved(graph, standard), reason_text(selection)});
                    });
  return selected;
}

std::vector<ResolvedStandard> resolve_by_keyword_only(const StandardGraph& graph,
                                                      std::string_view prompt, KeywordForms forms) {
  const KeywordPrompt prepared(prompt, forms);
  std::vector<ResolvedStandard> selected;
  for (const Standard& standard : graph.standards()) {
    if (!graph.is_superseded(standard.id) &&
        keyword_matches(prepared, standard.selectors.keywords)) {
      selected.push_back(to_resolved(graph, standard));
    }
  }
  return selected;
}

std::vector<ResolvedStandard> resolve_by_paths_only(const StandardGraph& graph,
                                                    const std::vector<std::string>& paths) {
  std::vector<ResolvedStandard> selected;
  for (const Standard& standard : graph.standards()) {
    if (!standard.must_read && !standard.selectors.paths.empty() &&
        !graph.is_superseded(standard.id) && any_path_matches(paths, standard.selectors.paths)) {
      selected.push_back(to_resolved(graph, standard));
    }
  }
  return selected;
}

std::vector<ResolvedSkill> resolve_skills(const std::vector<Skill>& skills,
                                          const std::optional<std::string>& prompt,
                                          const std::vector<std::string>& paths,
                                          KeywordForms forms) {
  const auto prepared = keyword_prompt(prompt, forms);
  std::vector<ResolvedSkill> selected;
  for (const Skill& skill : skills) {
    bool by_keyword = prepared && keyword_matches(*prepared, skill.selectors.keywords);
    if (by_keyword || any_path_matches(paths, skill.selectors.paths)) {
      selected.push_back(to_resolved_skill(skill));
    }
  }
  return selected;
}

std::vector<ResolvedSkill> resolve_skills_by_keyword_only(const std::vector<Skill>& skills,
                                                          std::string_view prompt,
                                                          KeywordForms forms) {
  const KeywordPrompt prepared(prompt, forms);
  std::vector<ResolvedSkill> selected;
  for (const Skill& skill : skills) {
    if (keyword_matches(prepared, skill.selectors.keywords)) {
      selected.push_back(to_resolved_skill(skill));
    }
  }
  return selected;
}

std::vector<ResolvedSkill> resolve_skills_by_paths_only(const std::vector<Skill>& skills,
                                                        const std::vector<std::string>& paths) {
  std::vector<ResolvedSkill> selected;
  for (const Skill& skill : skills) {
    if (any_path_matches(paths, skill.selectors.paths)) {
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
  return json_array(standards);
}

std::string explained_context_json(const std::vector<ExplainedStandard>& standards) {
  return json_array(standards);
}

} // namespace quillstead
