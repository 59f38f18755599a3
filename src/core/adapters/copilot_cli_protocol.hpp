#pragma once

// GitHub Copilot CLI's own hook protocol. Its events name the session and a
// tool call in camelCase members, and its patch tool's input is the patch text
// itself; it reads an answer as {"additionalContext":...} alone. Its hook file
// layout, .github/hooks/*.json:
//   {"version": 1, "hooks": {"sessionStart": [{"type": "command", "bash": "...",
//    "timeoutSec": 30}], ...}}
// Each event lists its handlers directly, without Claude Code's groups.

#include "adapters/hook_input.hpp"
#include "adapters/install.hpp"
#include "adapters/tool_protocol.hpp"
#include "util/result.hpp"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace quillstead::adapters {

extern const ToolProtocol k_copilot_cli_protocol;

// The event's values, read from Copilot's own members.
HookInputs read_copilot_cli_event(const AdapterToolRow& tool, std::string_view input,
                                  AdapterHookEvent event);

// {"additionalContext":...} as one line of compact JSON; Copilot names no
// event in it. Nothing when the text is not valid UTF-8.
std::optional<std::string> additional_context_json(std::string_view event_key,
                                                   std::string_view text);

// The only file version Copilot reads; it ignores a file with any other.
inline constexpr int k_copilot_hook_file_version = 1;

// Copilot's own default, written out so that a reader of the file sees the limit.
inline constexpr int k_copilot_hook_timeout_seconds = 30;

// Appends a handler running `command` under hooks.<event_key>, with the
// `matcher` that picks the tool calls it runs for unless that is empty, unless
// a handler with exactly that command (under "bash", or "command", which
// Copilot also reads) is already there, and sets "version" when the file has
// none. True when it added a handler; fails when the document, "hooks" or the
// event's entry has the wrong JSON type, or "version" is not 1.
Result<bool, InstallError> add_copilot_hook_entry(nlohmann::json& document,
                                                  std::string_view event_key,
                                                  std::string_view command,
                                                  std::string_view matcher = {});

} // namespace quillstead::adapters
