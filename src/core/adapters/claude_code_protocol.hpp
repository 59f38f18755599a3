#pragma once

// Claude Code's hook protocol, which Codex, Gemini CLI and Qwen Code speak
// too, each with the keys and the small differences its row in the tools table
// gives: events in snake_case members, the answer under "hookSpecificOutput",
// and a hook file whose events list groups of command handlers.

#include "adapters/hook_input.hpp"
#include "adapters/install.hpp"
#include "adapters/tool_protocol.hpp"
#include "util/result.hpp"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace quillstead::adapters {

extern const ToolProtocol k_claude_code_protocol;

// The event's values; a prompt is the user's own text (users_text), and a
// prompt event of a tool that sends one per step of the turn is marked as such
// when its prompt is empty.
HookInputs read_claude_code_event(const AdapterToolRow& tool, std::string_view input,
                                  AdapterHookEvent event);

// The prompt without the earlier hooks' answers that the tool put before the
// user's text, each wrapped in `tag`: matched as sent, they would select the
// standards of those answers again. Any other prompt, and any prompt when the
// tag is "", is unchanged.
std::string users_text(std::string_view tag, std::string prompt);

// {"hookSpecificOutput":{"hookEventName":...,"additionalContext":...}} as one
// line of compact JSON without a trailing newline; nothing when a text is not
// valid UTF-8.
std::optional<std::string> hook_specific_output_json(std::string_view event_key,
                                                     std::string_view text);

// Appends a group running `command` under hooks.<event_key>, with `matcher` when
// one is given, unless a handler with exactly that command is already there,
// whatever its group's matcher. True when it added one; fails when the
// document, "hooks" or the event's entry has the wrong JSON type.
Result<bool, InstallError> add_hook_entry(nlohmann::json& document, std::string_view event_key,
                                          std::string_view command, std::string_view matcher = {});

} // namespace quillstead::adapters
