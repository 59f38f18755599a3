/*
 * Implements Copilot CLI's hook protocol. Events are read with Copilot's own member names. The
 * answer is a bare additionalContext object; the event key is ignored. The hook file must be
 * version 1 and lists flat handlers per event, each written with "bash", an optional matcher, a
 * timeout and type "command". Installation skips a command that any handler under that event
 * already runs.
 */
#include "adapters/copilot_cli_protocol.hpp"

#include "util/json_text.hpp"

#include <nlohmann/json.hpp>
#include <string>

namespace quillstead::adapters {

namespace {

using nlohmann::json;

// Copilot's own member names; its patch tool's input is the patch text itself.
constexpr HookInputNames k_copilot_names{.session_id = "sessionId",
                                         .tool_name = "toolName",
                                         .tool_input = "toolArgs",
                                         .file_path = "path",
                                         .command = ""};

bool runs_command(const json& handler, std::string_view command) {
  if (!handler.is_object()) {
    return false;
  }
  // Either key running the command counts, so a handler written with "command" is also found as a
  // duplicate.
  for (const char* key : {"bash", "command"}) {
    const auto found = handler.find(key);
    if (found != handler.end() && found->is_string() &&
        found->get_ref<const std::string&>() == command) {
      return true;
    }
  }
  return false;
}

json copilot_handler(std::string_view command, std::string_view matcher) {
  json handler = json::object();
  handler["bash"] = std::string(command);
  if (!matcher.empty()) {
    handler["matcher"] = std::string(matcher);
  }
  // Every handler written gets the fixed timeout.
  handler["timeoutSec"] = k_copilot_hook_timeout_seconds;
  handler["type"] = "command";
  return handler;
}

// A file without a version is read as version 1; any other version is not read at all.
Result<void, InstallError> set_version(json& document) {
  const auto version = document.find("version");
  if (version == document.end()) {
    // A missing version is written into the document before the hooks are checked, so the document
    // keeps it even if a later check fails.
    document["version"] = k_copilot_hook_file_version;
    return {};
  }
  // Only an integer exactly equal to the version passes; a float, a string or another number
  // fails.
  if (!version->is_number_integer() || version->get<long long>() != k_copilot_hook_file_version) {
    return fail(InstallError{"version must be " + std::to_string(k_copilot_hook_file_version)});
  }
  return {};
}

} // namespace

const ToolProtocol k_copilot_cli_protocol{read_copilot_cli_event, additional_context_json,
                                          add_copilot_hook_entry};

HookInputs read_copilot_cli_event(const AdapterToolRow&, std::string_view input,
                                  AdapterHookEvent event) {
  return read_hook_inputs(input, event, k_copilot_names);
}

// Copilot's answer has no event name, so the key is unused; text that cannot be encoded gives
// nothing.
std::optional<std::string> additional_context_json(std::string_view, std::string_view text) {
  auto context = json_text::json_string(text);
  if (!context) {
    return std::nullopt;
  }
  return "{\"additionalContext\":" + *context + "}";
}

Result<bool, InstallError> add_copilot_hook_entry(json& document, std::string_view event_key,
                                                  std::string_view command,
                                                  std::string_view matcher) {
  if (!document.is_object()) {
    return fail(InstallError{"hook config must be a JSON object"});
  }
  if (auto versioned = set_version(document); !versioned) {
    return fail(std::move(versioned).error());
  }
  auto hooks = document.find("hooks");
  if (hooks == document.end()) {
    hooks = document.emplace("hooks", json::object()).first;
  }
  if (!hooks->is_object()) {
    return fail(InstallError{"hooks must be a JSON object"});
  }
  const std::string key(event_key);
  auto handlers = hooks->find(key);
  if (handlers == hooks->end()) {
    handlers = hooks->emplace(key, json::array()).first;
  }
  if (!handlers->is_array()) {
    return fail(InstallError{"hooks." + key + " must be a JSON array"});
  }
  // Any malformed entry is simply not a match, since runs_command rejects non-objects.
  for (const json& handler : *handlers) {
    if (runs_command(handler, command)) {
      return false;
    }
  }
  // The group's handlers list takes the new handler directly, with no wrapping group.
  handlers->push_back(copilot_handler(command, matcher));
  return true;
}

} // namespace quillstead::adapters
