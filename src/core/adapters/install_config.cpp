#include "adapters/install_config.hpp"

#include "config_edit.hpp"
#include "write_plan.hpp"

namespace quillstead::adapters {
namespace {

// Sets adapters.<tool> to true in the document. False when it already was.
bool enable_in_document(yaml::Node& document, std::string_view tool_name) {
  yaml::Node* adapters = find_config_value(document, "adapters");
  if (adapters != nullptr && adapters->kind == yaml::NodeKind::mapping) {
    yaml::Node* enabled = find_config_value(*adapters, tool_name);
    if (enabled == nullptr) {
      adapters->entries.emplace_back(plain_scalar(tool_name), plain_scalar("true"));
    } else if (is_true_scalar(*enabled)) {
      return false;
    } else {
      *enabled = plain_scalar("true");
    }
    return true;
  }
  yaml::Node fresh;
  fresh.kind = yaml::NodeKind::mapping;
  fresh.entries.emplace_back(plain_scalar(tool_name), plain_scalar("true"));
  if (adapters != nullptr) {
    *adapters = std::move(fresh);
  } else {
    document.entries.emplace_back(plain_scalar("adapters"), std::move(fresh));
  }
  return true;
}

} // namespace

Result<bool, InstallError> record_adapter(WritePlan& plan, std::string_view tool_name) {
  auto recorded = edit_planned_config(
      plan, [&](yaml::Node& document) { return enable_in_document(document, tool_name); });
  if (!recorded) {
    return fail(InstallError{recorded.error().message});
  }
  return *recorded;
}

} // namespace quillstead::adapters
