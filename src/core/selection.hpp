#pragma once

// The one way to ask which standards and skills apply: a query of what the
// agent or the user gives (a prompt, changed paths, a session's start) and of
// the repository's settings, answered with what is selected and why.

#include "adapter_kinds.hpp"
#include "graph.hpp"
#include "keyword_forms.hpp"
#include "resolve.hpp"
#include "skill.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillstead {

// How must-read standards take part in a selection.
enum class MustRead {
  always,       // selected whatever the inputs: `context` and a session's start
  by_selectors, // like any other standard, by keyword or path: an agent's prompt
  never,        // left out: every session was given them at its start already
};

// What to select by. It only looks at the texts it names, which must outlive it.
struct SelectionQuery {
  std::optional<std::string_view> prompt; // matched against keywords
  std::span<const std::string> paths;     // matched against path globs
  MustRead must_read = MustRead::always;
  KeywordForms keyword_forms = KeywordForms::exact; // how the prompt may spell a keyword
};

// The queries of an agent's hook events: a session's start (the must-read
// standards alone), a prompt (its keywords alone) and a tool call (the
// paths it names alone).
SelectionQuery session_start_query();
SelectionQuery prompt_query(std::optional<std::string_view> prompt, KeywordForms forms);
SelectionQuery tool_use_query(std::span<const std::string> paths);

// The query of a hook event, from what the agent tool sent and the
// repository's keyword forms: the one place where a hook's inputs become what
// it selects by, so that a new input reaches every event from here.
SelectionQuery hook_query(AdapterHookEvent event, std::optional<std::string_view> prompt,
                          std::span<const std::string> paths, KeywordForms forms);

struct ExplainedSkill {
  ResolvedSkill skill;
  std::string reason;
};

// What a query selects, each with its reason (as ExplainedStandard words it),
// in the order the standards and the skills were given.
struct Selection {
  std::vector<ExplainedStandard> standards;
  std::vector<ExplainedSkill> skills;
};

// Superseded standards are never selected. A document is selected for the
// first reason that holds, tested in this order: must-read (MustRead::always);
// then its keywords in their order against the prompt; then each path in turn
// against its globs in their order.
Selection select_documents(const StandardGraph& graph, std::span<const Skill> skills,
                           const SelectionQuery& query);

// A standard of a list that need not form a graph, and why it is selected.
struct ChosenStandard {
  const Standard* standard = nullptr;
  std::string reason;
};

// The standards select_documents would select, for standards as `check --all`
// reads them before it knows whether they form a graph: one is superseded when
// another names it in its `supersedes` list.
std::vector<ChosenStandard> select_standards(std::span<const Standard> standards,
                                             const SelectionQuery& query);

// The selected standards and skills without their reasons.
std::vector<ResolvedStandard> resolved_standards(std::vector<ExplainedStandard> standards);
std::vector<ResolvedSkill> resolved_skills(std::vector<ExplainedSkill> skills);

} // namespace quillstead
