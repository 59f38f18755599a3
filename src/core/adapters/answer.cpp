/*
 * Builds the text answering a hook event from the standards and skills that the query selects. The
 * selection is resolved into HookMentions, then filtered by session memory: prompts use the
 * reinjection distance, and tool calls also drop anything already given. The rest become
 * ContextItems that carry their own headings, and these are fitted to the agent limit. Only the
 * leading items that the fitted text keeps are recorded in SessionState. Session-start answers
 * never read or write the state. A prompt advances prompt_count before filtering; a tool call does
 * not.
 */
#include "adapters/answer.hpp"

#include "adapters/context_limit.hpp"
#include "adapters/session_index.hpp"
#include "selection.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

namespace quillstead::adapters {

namespace {

constexpr std::string_view k_standards_heading = "Relevant project standard(s):\n";
constexpr std::string_view k_skills_heading =
    "Skill(s) that may help with this \u2014 consider invoking them:\n";
// Skill keys get this prefix so they cannot collide with standard ids in the same last_injected_at
// map.
constexpr std::string_view k_skill_key_prefix = "skill:";

// The session-start sources after which the conversation no longer holds what
// the hooks gave earlier.
constexpr std::string_view k_fresh_context_sources[] = {"compact", "clear"};

// Gives "- label: detail" with no newline; the separator comes from the text placed before each
// item.
std::string line_of(std::string_view label, std::string_view detail) {
  std::string line = "- ";
  line += label;
  line += ": ";
  line += detail;
  return line;
}

// ---- selection: what each event may mention ----

HookMentions mentions_of(Selection selection) {
  // Moves the selection's vectors out instead of copying them; the Selection is taken by value for
  // this.
  return {resolved_standards(std::move(selection.standards)),
          resolved_skills(std::move(selection.skills))};
}

// ---- session memory ----

// Keeps the items that are due, in their order. Nothing is recorded yet: only
// what the answer finally holds counts as mentioned.
template <typename Item, typename KeyOf>
void keep_due(std::vector<Item>& items, KeyOf key_of, std::uint32_t reinject_after,
              const SessionState& state) {
  // std::erase_if keeps the survivors in their order; is_due only reads the state.
  std::erase_if(items,
                [&](const Item& item) { return !is_due(state, key_of(item), reinject_after); });
}

// For example, id "review" gives the key "skill:review".
std::string skill_key(const ResolvedSkill& skill) {
  return std::string(k_skill_key_prefix) + skill.id;
}

// The view points into standard.id, so it is valid only while the standard lives.
std::string_view standard_key(const ResolvedStandard& standard) {
  return standard.id;
}

void drop_recent(HookMentions& mentions, std::uint32_t reinject_after, const SessionState& state) {
  keep_due(mentions.standards, standard_key, reinject_after, state);
  keep_due(mentions.skills, skill_key, reinject_after, state);
}

// A tool call comes many times within one prompt, so without a reinjection
// distance an item given once, by any event, is not given again by it.
bool given_to_tool_use(const SessionState& state, std::string_view key,
                       std::uint32_t reinject_after) {
  // With a distance of 0, is_due would pass everything, so any key recorded earlier, even by a
  // prompt or a previous tool call, counts as given.
  if (reinject_after == 0) {
    return state.last_injected_at.contains(key);
  }
  // With a distance, the prompt rule applies: a key is dropped only while it is not due.
  return !is_due(state, key, reinject_after);
}

void drop_given(HookMentions& mentions, std::uint32_t reinject_after, const SessionState& state) {
  std::erase_if(mentions.standards, [&](const ResolvedStandard& standard) {
    return given_to_tool_use(state, standard_key(standard), reinject_after);
  });
  std::erase_if(mentions.skills, [&](const ResolvedSkill& skill) {
    return given_to_tool_use(state, skill_key(skill), reinject_after);
  });
}

} // namespace

std::vector<ContextItem> context_items(const std::vector<ResolvedStandard>& standards,
                                       const std::vector<ResolvedSkill>& skills) {
  std::vector<ContextItem> items;
  items.reserve(standards.size() + skills.size());
  for (const ResolvedStandard& standard : standards) {
    // The first standard carries the heading and each later one starts with a newline. With
    // standards A and B the items are "Relevant project standard(s):\n- A: …" and "\n- B: …".
    const std::string_view before = items.empty() ? k_standards_heading : "\n";
    items.push_back(
        {std::string(before) + line_of(standard.id, standard.rule), standard.id, false});
  }
  const bool after_standards = !items.empty();
  for (std::size_t i = 0; i < skills.size(); ++i) {
    std::string before = "\n";
    if (i == 0) {
      // The first skill starts its block: "\n\n" plus the heading after standards, or the bare
      // heading when no standards came first, as format_context joins them.
      before = after_standards ? "\n\n" : "";
      before += k_skills_heading;
    }
    items.push_back(
        {before + line_of(skills[i].name, skills[i].description), skill_key(skills[i]), true});
  }
  return items;
}

namespace {

std::string_view command_of(AdapterHookEvent event) {
  switch (event) {
  case AdapterHookEvent::session_start:
    return k_session_start_command;
  case AdapterHookEvent::user_prompt_submit:
    return k_prompt_command;
  case AdapterHookEvent::pre_tool_use:
    return k_paths_command;
  }
  // Reached only for an enum value outside the three cases.
  return k_session_start_command;
}

// The answer's text holding the mentions, and with `state` the kept ones
// recorded. Items left out are not recorded, so that a later event can bring
// them. Nothing when there is nothing to mention.
std::optional<std::string> answer_of(const HookMentions& mentions, AdapterHookEvent event,
                                     SessionState* state) {
  // Returns before composing, so empty mentions cost no fitting and record nothing.
  if (mentions.empty()) {
    return std::nullopt;
  }
  ComposedAnswer answer = compose_answer(mentions, event);
  if (state != nullptr) {
    // Only the first `kept` items are recorded; items cut by fit_context stay unrecorded and
    // remain due for a later event.
    for (std::size_t i = 0; i < answer.fitted.kept; ++i) {
      record_mention(*state, answer.items[i].key);
    }
  }
  return std::move(answer.fitted.text);
}

// The session-start answer with the index after the must-read standards. A
// session's start records nothing, so nothing here touches the state.
std::optional<std::string> indexed_session_start(const StandardGraph& graph,
                                                 const std::vector<ResolvedStandard>& must_read) {
  ComposedAnswer answer =
      compose_indexed_session_start(must_read, session_index_standards(graph.standards()));
  // Checks the composed items rather than the text: no must-read standards and an empty index give
  // nothing.
  if (answer.items.empty()) {
    return std::nullopt;
  }
  return std::move(answer.fitted.text);
}

} // namespace

bool is_due(const SessionState& state, std::string_view key, std::uint32_t reinject_after) {
  if (reinject_after == 0) {
    return true;
  }
  const auto entry = state.last_injected_at.find(key);
  if (entry == state.last_injected_at.end()) {
    return true;
  }
  const std::uint32_t now = state.prompt_count;
  // A recorded prompt later than the current count gives distance 0 rather than wrapping the
  // unsigned subtraction. Example: recorded at 3, now 5, distance 2 gives due; at now 4 the
  // distance is 1, not due.
  const std::uint32_t distance = entry->second > now ? 0 : now - entry->second;
  return distance >= reinject_after;
}

void record_mention(SessionState& state, std::string_view key) {
  auto entry = state.last_injected_at.find(key);
  if (entry == state.last_injected_at.end()) {
    // The first mention inserts the key; a later one only overwrites its prompt number.
    state.last_injected_at.emplace(key, state.prompt_count);
  } else {
    entry->second = state.prompt_count;
  }
}

std::string format_context(const std::vector<ResolvedStandard>& standards,
                           const std::vector<ResolvedSkill>& skills) {
  std::string text;
  for (const ContextItem& item : context_items(standards, skills)) {
    text += item.text;
  }
  return text;
}

ComposedAnswer compose_answer(const HookMentions& mentions, AdapterHookEvent event) {
  auto items = context_items(mentions.standards, mentions.skills);
  // The event decides which command the closing line names for left-out standards.
  auto fitted = fit_context(items, command_of(event));
  return {std::move(items), std::move(fitted)};
}

ComposedAnswer compose_indexed_session_start(const std::vector<ResolvedStandard>& must_read,
                                             const std::vector<const Standard*>& index) {
  // No skills at session start; only the must-read standards lead.
  auto items = context_items(must_read, {});
  // The second argument says whether must-read items come before the index items.
  auto index_items = session_index_items(index, !items.empty());
  items.insert(items.end(), std::make_move_iterator(index_items.begin()),
               std::make_move_iterator(index_items.end()));
  // must_read.size() tells fit_session_start how many leading items are must-read, so the index
  // items after them are the ones cut first.
  auto fitted = fit_session_start(items, must_read.size(), k_session_start_command);
  return {std::move(items), std::move(fitted)};
}

std::optional<std::string> event_answer(const StandardGraph& graph,
                                        const std::vector<Skill>& skills, AdapterHookEvent event,
                                        const SelectionQuery& query, std::uint32_t reinject_after,
                                        SessionState& state, const AnswerSettings& settings) {
  HookMentions mentions = mentions_of(select_documents(graph, skills, query));
  // Session start returns before prompt_count moves or any filtering, so the state is untouched.
  if (event == AdapterHookEvent::session_start) {
    if (settings.session_index) {
      return indexed_session_start(graph, mentions.standards);
    }
    return answer_of(mentions, event, nullptr);
  }
  // Counted before filtering, so distances are measured from this prompt; the first prompt of a
  // session is 1.
  ++state.prompt_count;
  drop_recent(mentions, reinject_after, state);
  return answer_of(mentions, event, &state);
}

void begin_session(SessionState& state, const std::optional<std::string>& source) {
  // A missing source or any other source leaves the record; prompt_count is never reset here.
  if (source &&
      std::ranges::find(k_fresh_context_sources, *source) != std::end(k_fresh_context_sources)) {
    state.last_injected_at.clear();
  }
}

HookMentions tool_use_matches(const StandardGraph& graph, const std::vector<Skill>& skills,
                              const SelectionQuery& query) {
  return mentions_of(select_documents(graph, skills, query));
}

std::optional<std::string> tool_use_answer(HookMentions mentions, std::uint32_t reinject_after,
                                           SessionState& state) {
  // Filters without advancing prompt_count, so mentions are recorded at the current prompt number.
  drop_given(mentions, reinject_after, state);
  return answer_of(mentions, AdapterHookEvent::pre_tool_use, &state);
}

} // namespace quillstead::adapters
