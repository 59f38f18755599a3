/*
 * Answers a Claude Code hook event as hookSpecificOutput JSON. Session start resolves every
 * standard and skill with no query. A prompt advances prompt_count and matches by keywords only;
 * it then drops items that are not due. take_if_due records each kept item during this filtering,
 * before the text is built. The kept items are formatted under their headings and wrapped with the
 * event's hook key.
 */
#include "adapters/claude_code_hook.hpp"

#include "util/json_text.hpp"

#include <string_view>
#include <utility>

namespace quillstead::adapters {

namespace {

constexpr std::string_view k_standards_heading = "Relevant project standard(s):\n";
constexpr std::string_view k_skills_heading =
    "Skill(s) that may help with this \u2014 consider invoking them:\n";
constexpr std::string_view k_skill_key_prefix = "skill:";

// Standards in resolution order, then skills; both are filtered in place.
struct Mentions {
  std::vector<ResolvedStandard> standards;
  std::vector<ResolvedSkill> skills;
};

void append_line(std::string& text, std::string_view label, std::string_view detail) {
  text += "- ";
  text += label;
  text += ": ";
  text += detail;
}

Mentions matches_of_prompt(const StandardGraph& graph, const std::vector<Skill>& skills,
                           const std::optional<std::string>& prompt) {
  if (!prompt) {
    // A prompt event without a prompt matches nothing and so gives no answer.
    return {};
  }
  return {resolve_by_keyword_only(graph, *prompt), resolve_skills_by_keyword_only(skills, *prompt)};
}

// Keeps the items that are due, in their order, recording each one kept.
template <typename Item, typename KeyOf>
void keep_due(std::vector<Item>& items, KeyOf key_of, std::uint32_t reinject_after,
              SessionState& state) {
  // Compacts in place: each due item is moved down over the slots of dropped ones, keeping the
  // order. The vector is then trimmed at `kept`.
  auto kept = items.begin();
  for (auto item = items.begin(); item != items.end(); ++item) {
    if (take_if_due(state, key_of(*item), reinject_after)) {
      if (kept != item) {
        *kept = std::move(*item);
      }
      ++kept;
    }
  }
  items.erase(kept, items.end());
}

void drop_recent(Mentions& mentions, std::uint32_t reinject_after, SessionState& state) {
  keep_due(
      mentions.standards,
      [](const ResolvedStandard& standard) -> std::string_view { return standard.id; },
      reinject_after, state);
  // One buffer is reused for every skill key: it is cut back to the prefix and the id is appended.
  // The returned view is valid only until the next call, so take_if_due must be done with it by
  // then.
  std::string key{k_skill_key_prefix};
  keep_due(
      mentions.skills,
      [&key](const ResolvedSkill& skill) -> std::string_view {
        key.resize(k_skill_key_prefix.size());
        key += skill.id;
        return key;
      },
      reinject_after, state);
}

} // namespace

std::string format_context(const std::vector<ResolvedStandard>& standards,
                           const std::vector<ResolvedSkill>& skills) {
  std::string text;
  if (!standards.empty()) {
    text += k_standards_heading;
    for (std::size_t i = 0; i < standards.size(); ++i) {
      if (i > 0) {
        text += '\n';
      }
      append_line(text, standards[i].id, standards[i].rule);
    }
  }
  if (!skills.empty()) {
    if (!text.empty()) {
      // A blank line separates the two blocks only when standards came first.
      text += "\n\n";
    }
    text += k_skills_heading;
    for (std::size_t i = 0; i < skills.size(); ++i) {
      if (i > 0) {
        text += '\n';
      }
      append_line(text, skills[i].name, skills[i].description);
    }
  }
  return text;
}

std::optional<std::string> hook_output_json(HookOutput output) {
  auto& specific = output.hook_specific_output;
  auto event_name = json_text::json_string(specific.hook_event_name);
  auto context = json_text::json_string(specific.additional_context);
  // If either string cannot be encoded as JSON, no answer is written at all.
  if (!event_name || !context) {
    return std::nullopt;
  }
  std::string text = "{\"hookSpecificOutput\":{\"hookEventName\":";
  text += *event_name;
  text += ",\"additionalContext\":";
  text += *context;
  text += "}}";
  return text;
}

std::optional<std::string>
claude_code_hook_response(const StandardGraph& graph, const std::vector<Skill>& skills,
                          AdapterHookEvent event, const std::optional<std::string>& prompt,
                          std::uint32_t reinject_after, SessionState& state) {
  Mentions mentions;
  if (event == AdapterHookEvent::session_start) {
    // The resolution here uses no prompt, and the state is neither counted nor filtered.
    mentions = {resolve(graph, std::nullopt, {}), resolve_skills(skills, std::nullopt, {})};
  } else {
    ++state.prompt_count;
    mentions = matches_of_prompt(graph, skills, prompt);
    drop_recent(mentions, reinject_after, state);
  }
  // Checked after filtering, so a prompt whose matches were all recent gives nothing.
  if (mentions.standards.empty() && mentions.skills.empty()) {
    return std::nullopt;
  }
  return hook_output_json(HookOutput{HookSpecificOutput{
      std::string{event_hook_key(event)}, format_context(mentions.standards, mentions.skills)}});
}

} // namespace quillstead::adapters
