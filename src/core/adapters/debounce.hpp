#pragma once

// The per-session record that keeps the hook from repeating a standard or skill
// on every prompt, its file under the temporary directory, and the two members
// the hook reads from the agent tool's event.

#include "adapter_kinds.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quillstead::adapters {

// The debounce record of one agent session. A default-constructed state is the
// fresh one: no prompts seen, nothing mentioned.
struct SessionState {
  std::uint32_t prompt_count = 0;
  // Standard id, or "skill:" and the skill's registered name, to the prompt
  // number of its latest mention. Ascending byte order of the keys.
  std::map<std::string, std::uint32_t, std::less<>> last_injected_at;

  friend bool operator==(const SessionState&, const SessionState&) = default;
};

// Whether the item under `key` may be mentioned at the current prompt: never
// mentioned, or at least `reinject_after` prompts ago. With `reinject_after` 0
// every item may.
bool is_due(const SessionState& state, std::string_view key, std::uint32_t reinject_after);

// Records the current prompt as the latest mention of the item under `key`.
void record_mention(SessionState& state, std::string_view key);

// Reads a state file's text. Nothing when it is not one JSON object, when a key
// repeats anywhere in it, or when a field has the wrong type or a number that is
// not a non-negative 32-bit integer. Missing fields read as in the fresh state.
std::optional<SessionState> parse_session_state(std::string_view text);

// The compact form stored on disk: "prompt_count" then "last_injected_at", keys
// ascending, no trailing newline. Nothing when a key is not valid UTF-8.
std::optional<std::string> encode_session_state(const SessionState& state);

// The temporary directory ($TMPDIR, else /tmp), then quillstead/sessions/<id>.json.
std::filesystem::path session_state_path(std::string_view session_id);

// The string member `name` of the JSON object `input`; nothing when the input
// does not parse or the member is missing or not a string.
std::optional<std::string> stdin_field(std::string_view input, std::string_view name);

// The two values the hook takes from the agent tool's event.
struct HookInputs {
  std::optional<std::string> prompt;     // read for user-prompt-submit only
  std::optional<std::string> session_id; // absent when unusable as a file name
};

// Parses the event once. A session id that contains "/" or a NUL byte is
// treated as absent; any other, "", "." and ".." included, names a file inside
// the sessions folder once ".json" is appended.
HookInputs read_hook_inputs(std::string_view input, AdapterHookEvent event);

} // namespace quillstead::adapters
