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

// The tool call's file, or the patch text of the patch tool, which has no path member.
void take_tool_call(json& document, const HookInputNames& names, HookInputs& inputs) {
  inputs.cwd = take_string_member(document, names.cwd);
  const auto tool_name = take_string_member(document, names.tool_name);
  auto tool_input = document.find(names.tool_input);
  if (tool_input == document.end() || !tool_input->is_object()) {
    return;
  }
  inputs.file_path = take_string_member(*tool_input, names.file_path);
  if (tool_name == names.patch_tool) {
    inputs.patch = take_string_member(*tool_input, names.command);
  }
}

} // namespace

HookInputs read_hook_inputs(std::string_view input, AdapterHookEvent event,
                            const HookInputNames& names) {
  HookInputs inputs;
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
