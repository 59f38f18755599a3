#include "adapters/install_config.hpp"

#include "config_edit.hpp"
#include "write_plan.hpp"

namespace quillstead::adapters {
namespace {

// Sets <tool> to true in an adapters mapping. False when it already was.
bool enable_in_mapping(yaml::Node& adapters, std::string_view tool_name, ConfigText& text) {
  auto* enabled = find_config_entry(adapters, tool_name);
  if (enabled == nullptr) {
    text.add_entry(adapters, tool_name, "true");
    adapters.entries.emplace_back(plain_scalar(tool_name), plain_scalar("true"));
    return true;
  }
  if (is_true_scalar(enabled->second)) {
    return false;
  }
  text.set_value(enabled->first, enabled->second, "true");
  enabled->second = plain_scalar("true");
  return true;
}

// Sets adapters.<tool> to true in the document and in the text. False when it
// already was. An adapters value that is neither a mapping nor empty is
// replaced, which the text edit leaves to a rewrite of the whole file.
bool enable_in_document(yaml::Node& document, std::string_view tool_name, ConfigText& text) {
  auto* entry = find_config_entry(document, "adapters");
  if (entry != nullptr && entry->second.kind == yaml::NodeKind::mapping) {
    return enable_in_mapping(entry->second, tool_name, text);
  }
  if (entry == nullptr) {
    text.append_mapping(document, "adapters", tool_name, "true");
  } else {
    text.add_entry_under(entry->first, entry->second, tool_name, "true");
  }
  yaml::Node fresh;
  fresh.kind = yaml::NodeKind::mapping;
  fresh.entries.emplace_back(plain_scalar(tool_name), plain_scalar("true"));
  if (entry != nullptr) {
    entry->second = std::move(fresh);
  } else {
    document.entries.emplace_back(plain_scalar("adapters"), std::move(fresh));
  }
  return true;
}

} // namespace

Result<bool, InstallError> record_adapter(WritePlan& plan, std::string_view tool_name) {
  auto recorded = edit_planned_config(plan, [&](yaml::Node& document, ConfigText& text) {
    return enable_in_document(document, tool_name, text);
  });
  if (!recorded) {
    return fail(InstallError{recorded.error().message});
  }
  return *recorded;
}

} // namespace quillstead::adapters
