#include "adapters/hook_input.hpp"

#include "util/json_text.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace quillstead::adapters {

namespace {

using nlohmann::json;

// With ".json" appended, any id without a separator names a file inside the
// sessions folder ("" and ".." included); a NUL byte cannot be in a file name.
bool usable_session_id(std::string_view id) {
  return id.find('/') == std::string_view::npos && id.find('\0') == std::string_view::npos;
}

std::optional<std::string> take_string_member(json& object, std::string_view name) {
  auto member = object.find(name);
  if (member == object.end() || !member->is_string()) {
    return std::nullopt;
  }
  return std::move(member->get_ref<std::string&>());
}

// True when the event reports the call's result as an error. Gemini CLI runs
// its after-tool event for a failed call too, but drops what a hook adds to it:
// an answer there would be recorded as given and never seen.
bool reports_failure(const json& document, const HookInputNames& names) {
  const auto response = document.find(names.tool_response);
  if (response == document.end() || !response->is_object()) {
    return false;
  }
  const auto error = response->find("error");
  return error != response->end() && !error->is_null();
}

// The tool call's file, or the patch text of the patch tool, which has no path
// member: the input's command, or for some tools the whole input, as text. A
// failed call names no file.
void take_tool_call(json& document, const HookInputNames& names, HookInputs& inputs) {
  inputs.cwd = take_string_member(document, names.cwd);
  if (reports_failure(document, names)) {
    return;
  }
  const auto tool_name = take_string_member(document, names.tool_name);
  auto tool_input = document.find(names.tool_input);
  if (tool_input == document.end()) {
    return;
  }
  const bool patch_tool = tool_name == names.patch_tool;
  if (patch_tool && names.command.empty()) {
    if (tool_input->is_string()) {
      inputs.patch = std::move(tool_input->get_ref<std::string&>());
    }
    return;
  }
  if (!tool_input->is_object()) {
    return;
  }
  inputs.file_path = take_string_member(*tool_input, names.file_path);
  if (patch_tool) {
    inputs.patch = take_string_member(*tool_input, names.command);
  }
}

} // namespace

HookInputs read_hook_inputs(std::string_view input, AdapterHookEvent event,
                            const HookInputNames& names) {
  HookInputs inputs;
  // A leading byte-order mark is not JSON, but a tool or a wrapper that writes
  // one means the text after it, as it does in quillstead.yaml or a hook file.
  input = json_text::without_byte_order_mark(input);
  auto document = json_text::parse_json(input);
  if (!document || !document->is_object()) {
    return inputs;
  }
  switch (event) {
  case AdapterHookEvent::user_prompt_submit:
    inputs.prompt = take_string_member(*document, names.prompt);
    break;
  case AdapterHookEvent::session_start:
    inputs.source = take_string_member(*document, names.source);
    break;
  case AdapterHookEvent::pre_tool_use:
    take_tool_call(*document, names, inputs);
    break;
  }
  inputs.session_id = take_string_member(*document, names.session_id);
  if (inputs.session_id && !usable_session_id(*inputs.session_id)) {
    inputs.session_id.reset();
  }
  return inputs;
}

} // namespace quillstead::adapters
