#pragma once

// Where an agent tool speaks the hook protocol differently from Claude Code:
// the members that hold the session's id and name a tool call, earlier
// answers prepended to the prompt, the shape of the answer it reads, and the
// runs of Claude Code's entries by GitHub Copilot CLI, whose answers it
// ignores. The tools table (adapter_kinds) says which tool does what; this
// module acts on it.

#include "adapter_kinds.hpp"
#include "adapters/hook_input.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quillstead::adapters {

// The event's values, read with the tool's member names and, for a prompt,
// only the user's own text (tool_users_text).
HookInputs read_tool_hook_inputs(AdapterTool tool, std::string_view input, AdapterHookEvent event);

// The prompt without the earlier hooks' answers that the tool put before the
// user's text, each wrapped in the tool's tag: matched as sent, they would
// select the standards of those answers again. Any other prompt is unchanged.
std::string tool_users_text(AdapterTool tool, std::string prompt);

// True for a prompt event that is a step of the turn already answered, not a
// prompt of the user's: Qwen Code sends one, with an empty prompt, after each
// tool call's result. Counted as prompts, such steps would bring standards back
// long before `reinject-after-prompts` prompts of the user's.
bool step_of_the_turn(AdapterTool tool, AdapterHookEvent event, const HookInputs& inputs);

// True for Claude Code's entries run by GitHub Copilot CLI (which sets
// COPILOT_CLI=1 in a hook's environment): Copilot ignores their answers and has
// entries of its own, so such a run neither answers nor records anything.
// `copilot_cli` is that variable's value, null when it is not set.
bool answered_by_another_entry(AdapterTool tool, const char* copilot_cli);

// The answer, given in Claude Code's shape, in the shape the tool reads and
// with the event named by the tool's own key. Claude Code's and Codex's
// answers come back as they are. Nothing when `answer` is not such an answer.
std::optional<std::string> answer_in_tool_shape(AdapterTool tool, AdapterHookEvent event,
                                                std::string answer);

} // namespace quillstead::adapters
