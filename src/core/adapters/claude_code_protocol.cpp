/*
 * Implements the hook protocol of Claude Code and the tools that share it. Reading an event takes
 * the common hook inputs and, for a prompt, strips leading tagged blocks left by earlier hooks,
 * following the tool's row. Writing wraps the event key and text as one compact hookSpecificOutput
 * JSON object after checking both are UTF-8. Installing adds a command group under hooks.<event>
 * in the hook file's JSON, unless some handler there already runs the same command.
 */
#include "adapters/claude_code_protocol.hpp"

#include "util/json_text.hpp"
#include "util/utf8.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace quillstead::adapters {

namespace {

using nlohmann::json;

constexpr std::string_view k_whitespace = " \t\r\n";

// The text after a leading <tag>...</tag> and the whitespace that follows it;
// nothing when the text does not start with a closed tag.
std::optional<std::string_view> after_leading_tag(std::string_view text, std::string_view tag) {
  const std::string open = "<" + std::string(tag) + ">";
  const std::string close = "</" + std::string(tag) + ">";
  if (!text.starts_with(open)) {
    return std::nullopt;
  }
  // The tool writes "<" of an answer as "&lt;", so the first closing tag is the answer's own.
  const std::size_t end = text.find(close, open.size());
  if (end == std::string_view::npos) {
    return std::nullopt;
  }
  text.remove_prefix(end + close.size());
  const std::size_t rest = text.find_first_not_of(k_whitespace);
  return rest == std::string_view::npos ? std::string_view{} : text.substr(rest);
}

// ---- the hook file: hooks.<Event> lists groups, each with a "hooks" list ----

InstallError not_an_object(std::string_view what) {
  return InstallError{std::string(what) + " must be a JSON object"};
}

bool has_command(const json& groups, std::string_view command) {
  // Malformed groups and handlers are skipped rather than failing, so they never count as the
  // command.
  for (const json& group : groups) {
    if (!group.is_object()) {
      continue;
    }
    const auto handlers = group.find("hooks");
    if (handlers == group.end() || !handlers->is_array()) {
      continue;
    }
    for (const json& handler : *handlers) {
      if (!handler.is_object()) {
        continue;
      }
      const auto found = handler.find("command");
      if (found != handler.end() && found->is_string() &&
          found->get_ref<const std::string&>() == command) {
        return true;
      }
    }
  }
  return false;
}

json hook_group(std::string_view command, std::string_view matcher) {
  json handler = json::object();
  handler["command"] = std::string(command);
  handler["type"] = "command";
  json handlers = json::array();
  handlers.push_back(std::move(handler));
  json group = json::object();
  group["hooks"] = std::move(handlers);
  // With no matcher the key is left out, not written as an empty string.
  if (!matcher.empty()) {
    group["matcher"] = std::string(matcher);
  }
  return group;
}

} // namespace

// The tool's reader, writer and installer, in the order ToolProtocol takes them.
const ToolProtocol k_claude_code_protocol{read_claude_code_event, hook_specific_output_json,
                                          add_hook_entry};

HookInputs read_claude_code_event(const AdapterToolRow& tool, std::string_view input,
                                  AdapterHookEvent event) {
  HookInputs inputs = read_hook_inputs(input, event);
  if (inputs.prompt) {
    inputs.prompt = users_text(tool.prompt_context_tag, std::move(*inputs.prompt));
    // This is set only when the row says the tool sends a prompt event per step and nothing is
    // left after stripping. A missing prompt leaves the inputs as read.
    inputs.step_of_the_turn = tool.prompt_event_per_step && inputs.prompt->empty();
  }
  return inputs;
}

std::string users_text(std::string_view tag, std::string prompt) {
  if (tag.empty()) {
    return prompt;
  }
  std::string_view text = prompt;
  // Strips one closed tag after another; it stops at the first text that does not open with a
  // closed tag.
  while (const auto rest = after_leading_tag(text, tag)) {
    text = *rest;
  }
  return std::string(text);
}

std::optional<std::string> hook_specific_output_json(std::string_view event_key,
                                                     std::string_view text) {
  // Invalid UTF-8 in either argument gives nothing instead of malformed JSON.
  if (!utf8::is_valid(event_key) || !utf8::is_valid(text)) {
    return std::nullopt;
  }
  constexpr std::string_view k_open = "{\"hookSpecificOutput\":{\"hookEventName\":";
  constexpr std::string_view k_context = ",\"additionalContext\":";
  std::string answer;
  // Room for a few escapes and the newline that ends the line on output.
  answer.reserve(k_open.size() + event_key.size() + k_context.size() + text.size() * 9 / 8 + 16);
  answer += k_open;
  json_text::append_json_string(answer, event_key);
  answer += k_context;
  json_text::append_json_string(answer, text);
  answer += "}}";
  return answer;
}

Result<bool, InstallError> add_hook_entry(json& document, std::string_view event_key,
                                          std::string_view command, std::string_view matcher) {
  if (!document.is_object()) {
    return fail(not_an_object("hook config"));
  }
  auto hooks = document.find("hooks");
  if (hooks == document.end()) {
    // A missing "hooks" or event entry is created empty so the group can be appended; a present
    // one of the wrong type fails.
    hooks = document.emplace("hooks", json::object()).first;
  }
  if (!hooks->is_object()) {
    return fail(not_an_object("hooks"));
  }
  const std::string key(event_key);
  auto groups = hooks->find(key);
  if (groups == hooks->end()) {
    groups = hooks->emplace(key, json::array()).first;
  }
  if (!groups->is_array()) {
    return fail(InstallError{"hooks." + key + " must be a JSON array"});
  }
  if (has_command(*groups, command)) {
    // A duplicate command leaves the document unchanged and is not an error.
    return false;
  }
  groups->push_back(hook_group(command, matcher));
  return true;
}

} // namespace quillstead::adapters
