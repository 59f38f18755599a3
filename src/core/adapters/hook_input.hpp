#pragma once

// What an agent tool sends the hook on standard input: one JSON object per
// event, of which the hook takes the session's id and, by event, the prompt's
// text, what started the session, or where a tool call's files are.

#include "adapter_kinds.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quillstead::adapters {

// The member names an agent tool gives the values the hook reads. Claude Code's
// snake_case names are also those of Codex and of the tools that copy its layout.
struct HookInputNames {
  std::string_view session_id = "session_id";
  std::string_view prompt = "prompt";
  std::string_view source = "source";
  std::string_view cwd = "cwd";
  std::string_view tool_name = "tool_name";
  std::string_view tool_input = "tool_input";
  std::string_view file_path = "file_path"; // in tool_input
  std::string_view command = "command";     // in tool_input; "": tool_input is the patch
  std::string_view patch_tool = "apply_patch";
  std::string_view tool_response = "tool_response"; // sent after the call only
};

// The values the hook takes from the event.
struct HookInputs {
  std::optional<std::string> prompt;     // read for user-prompt-submit only
  std::optional<std::string> session_id; // absent when unusable as a file name
  std::optional<std::string> source;     // session-start only: "startup", "compact", ...
  // pre-tool-use only: the folder relative paths start from, the one file a
  // file tool names, and the text of a patch, which names its files on lines
  // of its own.
  std::optional<std::string> cwd;
  std::optional<std::string> file_path;
  std::optional<std::string> patch;
  // A prompt event that repeats the turn already answered rather than bringing
  // a prompt of the user's: Qwen Code sends one, with an empty prompt, after
  // each tool call's result. Counted as prompts, such steps would bring
  // standards back long before `reinject-after-prompts` prompts of the user's.
  bool step_of_the_turn = false;
};

// Parses the event once, after a leading byte-order mark if there is one; an
// input that is not a JSON object gives nothing. A
// member that is missing or not a string is absent. A session id that contains
// "/" or a NUL byte is treated as absent; any other, "", "." and ".." included,
// names a file inside the sessions folder once ".json" is appended.
HookInputs read_hook_inputs(std::string_view input, AdapterHookEvent event,
                            const HookInputNames& names = {});

} // namespace quillstead::adapters
