/*
 * Adapts one agent tool's hook dialect to the Claude Code shape the rest of the adapter works in,
 * always by way of the tool's row from adapter_tool. Input passes through read_tool_hook_inputs,
 * which reads members by the row's names and strips leading tagged answers from the prompt. Output
 * passes through answer_in_tool_shape, which either returns a Claude-shaped answer as it is or
 * takes out its additionalContext and wraps it again for the tool.
 */
#include "adapters/tool_dialect.hpp"

#include "adapters/claude_code_hook.hpp"
#include "util/json_text.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace quillstead::adapters {

namespace {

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
  // For example "<t>x</t>\n hi" with tag "t" gives "hi"; a text that ends with the tag gives an
  // empty view rather than nothing, and the next search on it then finds no opening tag.
  return rest == std::string_view::npos ? std::string_view{} : text.substr(rest);
}

// The context of an answer in Claude Code's shape.
std::optional<std::string> context_of(std::string_view answer) {
  auto document = json_text::parse_json(answer);
  if (!document || !document->is_object()) {
    return std::nullopt;
  }
  const auto output = document->find("hookSpecificOutput");
  if (output == document->end() || !output->is_object()) {
    return std::nullopt;
  }
  const auto context = output->find("additionalContext");
  if (context == output->end() || !context->is_string()) {
    return std::nullopt;
  }
  return context->get<std::string>();
}

// When json_string gives nothing for the context, nothing is answered at all.
std::optional<std::string> additional_context_json(std::string_view context) {
  auto text = json_text::json_string(context);
  if (!text) {
    return std::nullopt;
  }
  return "{\"additionalContext\":" + *text + "}";
}

} // namespace

HookInputs read_tool_hook_inputs(AdapterTool tool, std::string_view input, AdapterHookEvent event) {
  const AdapterToolRow& row = adapter_tool(tool);
  HookInputNames names;
  names.session_id = row.session_id_member;
  names.tool_name = row.tool_call.tool_name;
  names.tool_input = row.tool_call.tool_input;
  names.file_path = row.tool_call.file_path;
  names.command = row.tool_call.patch;
  HookInputs inputs = read_hook_inputs(input, event, names);
  if (inputs.prompt) {
    inputs.prompt = tool_users_text(tool, std::move(*inputs.prompt));
  }
  return inputs;
}

std::string tool_users_text(AdapterTool tool, std::string prompt) {
  const std::string_view tag = adapter_tool(tool).prompt_context_tag;
  if (tag.empty()) {
    return prompt;
  }
  std::string_view text = prompt;
  // Each round strips one tag, so several answers put before the prompt are all removed; text
  // after an opening tag that is never closed is kept as it is.
  while (const auto rest = after_leading_tag(text, tag)) {
    text = *rest;
  }
  return std::string(text);
}

bool step_of_the_turn(AdapterTool tool, AdapterHookEvent event, const HookInputs& inputs) {
  return adapter_tool(tool).prompt_event_per_step &&
         event == AdapterHookEvent::user_prompt_submit && inputs.prompt && inputs.prompt->empty();
}

bool answered_by_another_entry(AdapterTool tool, const char* copilot_cli) {
  return tool == AdapterTool::claude_code && copilot_cli != nullptr &&
         std::string_view(copilot_cli) == "1";
}

std::optional<std::string> answer_in_tool_shape(AdapterTool tool, AdapterHookEvent event,
                                                std::string answer) {
  const AdapterToolRow& row = adapter_tool(tool);
  const auto key = event_hook_key(tool, event);
  // Only a tool that reads Claude's shape and names the event with Claude's key passes the answer
  // through; a tool with no key for the event also gets it unchanged.
  const bool claude_shape = row.answer == AnswerShape::hook_specific_output &&
                            key == event_hook_key(AdapterTool::claude_code, event);
  if (claude_shape || !key) {
    return answer;
  }
  // Any other answer must be an object holding hookSpecificOutput with a string additionalContext,
  // or nothing is answered.
  auto context = context_of(answer);
  if (!context) {
    return std::nullopt;
  }
  if (row.answer == AnswerShape::additional_context) {
    return additional_context_json(*context);
  }
  // The remaining tools read Claude's hookSpecificOutput shape, but under their own event key.
  return hook_output_json(HookOutput{HookSpecificOutput{std::string(*key), std::move(*context)}});
}

} // namespace quillstead::adapters
