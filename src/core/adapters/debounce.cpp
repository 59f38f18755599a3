/*
 * Keeps the per-session debounce record: a prompt counter and, for each key, the prompt number of
 * that key's latest mention. parse_session_state reads the stored text and refuses repeated keys
 * and any number outside 0 to 4294967295. encode_session_state writes the record back with its
 * members in a fixed order. is_due and record_mention compare each key's entry against
 * prompt_count and update it. session_state_path places the file under the temporary directory,
 * and read_hook_inputs drops any session id with a "/" or NUL byte before it can reach that path.
 */
#include "adapters/debounce.hpp"

#include "util/json_text.hpp"

#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

namespace quillstead::adapters {

namespace {

using nlohmann::json;

constexpr std::string_view k_prompt_count = "prompt_count";
constexpr std::string_view k_last_injected_at = "last_injected_at";

// A non-negative integer that fits 32 bits. Written with a minus sign or a
// fraction or exponent it never is, not even "-0" or "1.0".
std::optional<std::uint32_t> as_prompt_number(const json& value) {
  if (!value.is_number_unsigned()) {
    return std::nullopt;
  }
  const auto number = value.get<std::uint64_t>();
  // For example, 4294967296 is refused rather than wrapped to 0.
  if (number > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(number);
}

// Refuses the whole record on a non-object or on any bad entry; entries already added are left in
// `state`, but the caller then discards it.
bool read_injections(json& value, SessionState& state) {
  if (!value.is_object()) {
    return false;
  }
  for (auto& [key, number] : value.items()) {
    auto prompt = as_prompt_number(number);
    if (!prompt) {
      return false;
    }
    // A key cannot already be present, because the parser refused repeated keys.
    state.last_injected_at.emplace(key, *prompt);
  }
  return true;
}

// With ".json" appended, any id without a separator names a file inside the
// sessions folder ("" and ".." included); a NUL byte cannot be in a file name.
bool usable_session_id(std::string_view id) {
  return id.find('/') == std::string_view::npos && id.find('\0') == std::string_view::npos;
}

std::optional<std::string> take_string_member(json& object, std::string_view name) {
  auto member = object.find(name);
  if (member == object.end() || !member->is_string()) {
    return std::nullopt;
  }
  return std::move(member->get_ref<std::string&>());
}

std::filesystem::path temporary_directory() {
  const char* configured = std::getenv("TMPDIR");
  // An empty TMPDIR would put the state in whatever the current directory is.
  if (configured == nullptr || *configured == '\0') {
    return "/tmp";
  }
  return configured;
}

} // namespace

// For example, last mention at prompt 5, now 8, reinject_after 3: distance 3, so the item is due;
// at prompt 7 it is not.
bool is_due(const SessionState& state, std::string_view key, std::uint32_t reinject_after) {
  if (reinject_after == 0) {
    return true;
  }
  const auto entry = state.last_injected_at.find(key);
  if (entry == state.last_injected_at.end()) {
    return true;
  }
  const std::uint32_t now = state.prompt_count;
  // A mention stored at a later prompt than the current count counts as distance 0 instead of
  // wrapping to a huge value.
  const std::uint32_t distance = entry->second > now ? 0 : now - entry->second;
  return distance >= reinject_after;
}

// Does not advance prompt_count, so every key recorded during one prompt gets the same number.
void record_mention(SessionState& state, std::string_view key) {
  auto entry = state.last_injected_at.find(key);
  if (entry == state.last_injected_at.end()) {
    state.last_injected_at.emplace(key, state.prompt_count);
  } else {
    entry->second = state.prompt_count;
  }
}

std::optional<SessionState> parse_session_state(std::string_view text) {
  auto document = json_text::parse_json_without_repeated_keys(text);
  if (!document || !document->is_object()) {
    return std::nullopt;
  }
  SessionState state;
  // Members other than these two are ignored, and a missing one keeps its fresh value.
  if (auto count = document->find(k_prompt_count); count != document->end()) {
    auto number = as_prompt_number(*count);
    if (!number) {
      return std::nullopt;
    }
    state.prompt_count = *number;
  }
  if (auto injections = document->find(k_last_injected_at); injections != document->end()) {
    if (!read_injections(*injections, state)) {
      return std::nullopt;
    }
  }
  return state;
}

// std::map iteration gives the keys in ascending order, e.g.
// {"prompt_count":3,"last_injected_at":{"a":1,"b":3}}.
std::optional<std::string> encode_session_state(const SessionState& state) {
  std::string text = "{\"prompt_count\":";
  text += std::to_string(state.prompt_count);
  text += ",\"last_injected_at\":{";
  bool first = true;
  for (const auto& [key, prompt] : state.last_injected_at) {
    if (!first) {
      text += ',';
    }
    first = false;
    auto quoted = json_text::json_string(key);
    // One key that cannot be quoted fails the whole encoding instead of writing partial text.
    if (!quoted) {
      return std::nullopt;
    }
    text += *quoted;
    text += ':';
    text += std::to_string(prompt);
  }
  text += "}}";
  return text;
}

// The id is not checked here; callers pass an id that read_hook_inputs has already filtered.
std::filesystem::path session_state_path(std::string_view session_id) {
  std::string file_name{session_id};
  file_name += ".json";
  return temporary_directory() / "quillstead" / "sessions" / file_name;
}

// Uses the plain parser, so unlike the state file a repeated key here does not make the read fail.
std::optional<std::string> stdin_field(std::string_view input, std::string_view name) {
  auto document = json_text::parse_json(input);
  if (!document || !document->is_object()) {
    return std::nullopt;
  }
  return take_string_member(*document, name);
}

HookInputs read_hook_inputs(std::string_view input, AdapterHookEvent event) {
  HookInputs inputs;
  auto document = json_text::parse_json(input);
  if (!document || !document->is_object()) {
    return inputs;
  }
  // The prompt is read only for user-prompt-submit; for other events it stays absent even when the
  // member exists.
  if (event == AdapterHookEvent::user_prompt_submit) {
    inputs.prompt = take_string_member(*document, "prompt");
  }
  inputs.session_id = take_string_member(*document, "session_id");
  if (inputs.session_id && !usable_session_id(*inputs.session_id)) {
    inputs.session_id.reset();
  }
  return inputs;
}

} // namespace quillstead::adapters
