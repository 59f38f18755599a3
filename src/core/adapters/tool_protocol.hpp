#pragma once

// How an agent tool speaks to the hook: how its events read, how it wants the
// answer written and how its hook file lists the hook's entries. Each protocol
// is one ToolProtocol value in a file pair of its own (claude_code_protocol,
// copilot_cli_protocol); a tool's row in the tools table (adapter_kinds)
// points to one. The hook run and the installation reach a tool's protocol
// only through the functions here.

#include "adapter_kinds.hpp"
#include "adapters/hook_input.hpp"
#include "adapters/install.hpp"
#include "util/result.hpp"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace quillstead::adapters {

struct ToolProtocol {
  // The event's values as the hook uses them, whatever the tool names them.
  HookInputs (*read_event)(const AdapterToolRow& tool, std::string_view input,
                           AdapterHookEvent event);
  // The answer's text as the JSON line the tool reads, for the event the tool
  // lists under `event_key`; nothing when the text is not valid UTF-8.
  std::optional<std::string> (*answer_json)(std::string_view event_key, std::string_view text);
  // Adds an entry running `command` under `event_key` (with `matcher` unless it
  // is empty) unless one with that command is there; true when it added one.
  Result<bool, InstallError> (*add_hook_entry)(nlohmann::json& document, std::string_view event_key,
                                               std::string_view command, std::string_view matcher);
};

// The event the tool sent, read by its protocol.
HookInputs read_tool_event(AdapterTool tool, std::string_view input, AdapterHookEvent event);

// The answer's text as the tool reads it, the event named by the tool's own key.
// Nothing for text that is not valid UTF-8 and for an event the tool never sends.
std::optional<std::string> answer_for_tool(AdapterTool tool, AdapterHookEvent event,
                                           std::string_view text);

// True for the entries of a tool whose hook file GitHub Copilot CLI also runs
// (it sets COPILOT_CLI=1 in a hook's environment): Copilot ignores their
// answers and has entries of its own, so such a run neither answers nor
// records anything. `copilot_cli` is that variable's value, null when unset.
bool answered_by_another_entry(AdapterTool tool, const char* copilot_cli);

} // namespace quillstead::adapters
