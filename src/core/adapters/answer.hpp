#pragma once

// What the agent gets in answer to a hook event, whichever tool asks: the
// standards and skills that match, less those the session saw recently, in
// their order and within the agent tools' limit, as text. The session memory
// rules (the debounce, what counts as mentioned, a session that starts again)
// are here too: the answer is their one user. Each tool's protocol then
// writes the text as the tool reads it (tool_protocol).

#include "adapter_kinds.hpp"
#include "adapters/context_limit.hpp"
#include "adapters/session_state.hpp"
#include "graph.hpp"
#include "keyword_forms.hpp"
#include "resolve.hpp"
#include "selection.hpp"
#include "skill.hpp"
#include "standard.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillstead::adapters {

// Whether the item under `key` may be mentioned at the current prompt: never
// mentioned, or at least `reinject_after` prompts ago. With `reinject_after` 0
// every item may.
bool is_due(const SessionState& state, std::string_view key, std::uint32_t reinject_after);

// Records the current prompt as the latest mention of the item under `key`.
void record_mention(SessionState& state, std::string_view key);

// A session that starts again after a compaction or a clear (`source` "compact"
// or "clear") no longer holds what the hooks gave, so every item becomes new
// again; the prompt count goes on. Any other source changes nothing.
void begin_session(SessionState& state, const std::optional<std::string>& source);

// The command that shows the standards an answer had to leave out: the prompt's
// matches, a tool call's paths' matches, or the must-read standards of a
// session's start.
inline constexpr std::string_view k_prompt_command = "quillstead context --prompt \"\u2026\"";
inline constexpr std::string_view k_paths_command = "quillstead context --paths \u2026";
inline constexpr std::string_view k_session_start_command = "quillstead context";

// What an event may mention, in graph order for standards and suite order for skills.
struct HookMentions {
  std::vector<ResolvedStandard> standards;
  std::vector<ResolvedSkill> skills;

  bool empty() const { return standards.empty() && skills.empty(); }
};

// One item per standard, then per skill, as an answer holds them: each with the
// heading or blank line before it, so that the items joined are the whole text.
std::vector<ContextItem> context_items(const std::vector<ResolvedStandard>& standards,
                                       const std::vector<ResolvedSkill>& skills);

// The standards block, then the skills block, joined by a blank line; a block
// is left out when its list is empty.
std::string format_context(const std::vector<ResolvedStandard>& standards,
                           const std::vector<ResolvedSkill>& skills);

// An answer before any session memory plays a part: every item it would hold
// and, fitted to the agent tools' limit, its text and how many leading items
// that keeps.
struct ComposedAnswer {
  std::vector<ContextItem> items;
  FittedContext fitted;
};

// The answer to the event holding the mentions, whose left-out standards are
// shown by the event's command.
ComposedAnswer compose_answer(const HookMentions& mentions, AdapterHookEvent event);

// The session-start answer with the session index: the must-read standards,
// then the `index` standards, which are cut first (fit_session_start).
ComposedAnswer compose_indexed_session_start(const std::vector<ResolvedStandard>& must_read,
                                             const std::vector<const Standard*>& index);

// The settings of quillstead.yaml that shape an answer, beside the
// reinjection distance.
struct AnswerSettings {
  bool session_index = false; // a session's start also lists the other standards
};

// For the session-start and user-prompt-submit events (a tool call has its
// own, below), selecting by `query` (hook_query). Session start: the
// must-read standards, then with
// `session_index` the other standards that are not superseded (session_index),
// state untouched. A prompt: counts it,
// takes the standards and skills its keywords match, drops those mentioned
// within the last `reinject_after` prompts and records in `state` those that
// the answer holds. An answer over the agent tools' limit holds only the first
// items and names the others, which stay unrecorded (fit_context). Nothing when
// there is nothing to mention.
std::optional<std::string> event_answer(const StandardGraph& graph,
                                        const std::vector<Skill>& skills, AdapterHookEvent event,
                                        const SelectionQuery& query, std::uint32_t reinject_after,
                                        SessionState& state, const AnswerSettings& settings = {});

// What a tool call selects: `query` is the tool_use_query of its files (paths
// relative to the repository root). The session's record plays no part yet,
// so that a caller can skip it when this is empty.
HookMentions tool_use_matches(const StandardGraph& graph, const std::vector<Skill>& skills,
                              const SelectionQuery& query);

// The tool-use answer: drops what the session was given already by any event
// (without `reinject_after`, anything in its record; with it, what is not due)
// and records what the answer holds at the current prompt count (which a tool
// call does not advance). Nothing when nothing is left.
std::optional<std::string> tool_use_answer(HookMentions mentions, std::uint32_t reinject_after,
                                           SessionState& state);

} // namespace quillstead::adapters
