/*
 * Routes event reading and answer writing through the protocol that a tool's row in the tools
 * table points to, so callers never pick a protocol themselves.
 */
#include "adapters/tool_protocol.hpp"

namespace quillstead::adapters {

HookInputs read_tool_event(AdapterTool tool, std::string_view input, AdapterHookEvent event) {
  const AdapterToolRow& row = adapter_tool(tool);
  return row.protocol->read_event(row, input, event);
}

std::optional<std::string> answer_for_tool(AdapterTool tool, AdapterHookEvent event,
                                           std::string_view text) {
  const auto key = event_hook_key(tool, event);
  // An event the tool never sends has no key, so no answer is written.
  if (!key) {
    return std::nullopt;
  }
  return adapter_tool(tool).protocol->answer_json(*key, text);
}

bool answered_by_another_entry(AdapterTool tool, const char* copilot_cli) {
  return adapter_tool(tool).entries_also_run_by_copilot_cli && copilot_cli != nullptr &&
         std::string_view(copilot_cli) == "1";
}

} // namespace quillstead::adapters
