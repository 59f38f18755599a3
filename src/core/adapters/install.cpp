#include "adapters/install.hpp"

#include "adapter_kinds.hpp"
#include "adapters/copilot_hook_file.hpp"
#include "adapters/hook_file_json.hpp"
#include "check.hpp"
#include "config.hpp"
#include "config_edit.hpp"
#include "init.hpp"
#include "util/json_text.hpp"
#include "util/utf8.hpp"
#include "write_plan.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

namespace quillstead::adapters {
namespace {

using nlohmann::json;

std::string hook_command(const AdapterToolRow& tool, AdapterHookEvent event) {
  return "quillstead adapter-hook " + std::string(tool.name) + " --event " +
         std::string(event_text(event));
}

// ---- quillstead.yaml -------------------------------------------------------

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

// Plans the tool's record as enabled; true when the file is to be rewritten.
Result<bool, InstallError> record_adapter(WritePlan& plan, std::string_view tool_name) {
  auto recorded = edit_planned_config(
      plan, [&](yaml::Node& document) { return enable_in_document(document, tool_name); });
  if (!recorded) {
    return fail(InstallError{recorded.error().message});
  }
  return *recorded;
}

// ---- hook configuration ----------------------------------------------------

// Errors about a hook file name the file, so that a user with several agent
// tools knows which one to fix.
InstallError about_file(const std::filesystem::path& relative, std::string_view message) {
  return InstallError{"`" + utf8::to_valid(relative.native()) + "`: " + std::string(message)};
}

// A hook file as read: its text (none when the file does not exist yet, which
// reads as an empty object) and its document.
struct HookFile {
  std::optional<std::string> text;
  json document = json::object();
};

HookFileComments comments_of(const AdapterToolRow& tool) {
  return tool.hook_file_comments ? HookFileComments::allowed : HookFileComments::refused;
}

Result<HookFile, InstallError> read_hook_file(const WritePlan& plan, const AdapterToolRow& tool) {
  const std::filesystem::path relative(tool.hook_file);
  if (!plan.exists(relative)) {
    return HookFile{};
  }
  auto text = plan.read(relative);
  if (!text) {
    return fail(about_file(relative, text.error().message));
  }
  auto document = parse_hook_file(*text, comments_of(tool));
  if (!document) {
    return fail(about_file(relative, document.error().message));
  }
  return HookFile{std::move(*text), std::move(*document)};
}

InstallError not_an_object(std::string_view what) {
  return InstallError{std::string(what) + " must be a JSON object"};
}

bool has_command(const json& groups, std::string_view command) {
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
  if (!matcher.empty()) {
    group["matcher"] = std::string(matcher);
  }
  return group;
}

// Adds each entry of the tool that the document lacks; returns the added ones
// on their own (an empty object when none was missing), for a file that is
// not to be rewritten.
Result<json, InstallError> add_missing_entries(json& document, const AdapterToolRow& tool) {
  json added = json::object();
  for (const ToolEventKey& key : tool.events) {
    const std::string command = hook_command(tool, key.event);
    const auto add = [&](json& target) {
      return tool.layout == HookFileLayout::copilot
                 ? add_copilot_hook_entry(target, key.hook_key, command, key.matcher)
                 : add_hook_entry(target, key.hook_key, command, key.matcher);
    };
    auto result = add(document);
    if (!result) {
      return fail(std::move(result).error());
    }
    if (*result) {
      [[maybe_unused]] const auto also = add(added);
    }
  }
  return added;
}

// Plans an entry for each event the tool answers; true when the file is to be written.
Result<bool, InstallError> wire_hooks(WritePlan& plan, const AdapterToolRow& tool) {
  const std::filesystem::path relative(tool.hook_file);
  if (auto inside = plan.check_target(relative); !inside) {
    return fail(InstallError{inside.error().message});
  }
  auto file = read_hook_file(plan, tool);
  if (!file) {
    return fail(std::move(file).error());
  }
  auto added = add_missing_entries(file->document, tool);
  if (!added) {
    return fail(about_file(relative, added.error().message));
  }
  if (added->empty()) {
    return false;
  }
  if (const auto loss = file->text ? rewrite_loss(*file->text, comments_of(tool)) : std::nullopt) {
    // On one line, as every message is printed.
    return fail(
        about_file(relative, *loss + "; add these entries to it by hand: " + added->dump()));
  }
  // Objects keep their keys sorted, so every level comes out in byte order.
  plan.write(relative, json_text::pretty_json(file->document) + "\n");
  return true;
}

// ---- skills ----------------------------------------------------------------

std::string skill_file_text(const Skill& skill) {
  return "---\nname: " + skill.name + "\ndescription: " + skill.description + "\n---\n\n" +
         skill.body + "\n";
}

// The configuration as the plan leaves it, with every suite pin known.
Result<Config, InstallError> planned_config(const WritePlan& plan) {
  auto text = plan.read(k_config_file_name);
  if (!text) {
    return fail(InstallError{text.error().message});
  }
  auto config = parse_config(*text);
  if (!config) {
    return fail(InstallError{invalid_configuration_message(config.error())});
  }
  if (auto pins = check_suite_pins(*config); !pins) {
    return fail(InstallError{pins.error().message});
  }
  return std::move(*config);
}

// Plans every skill whose file is missing or differs; returns their names.
Result<std::vector<std::string>, InstallError> plan_skills(WritePlan& plan,
                                                           std::string_view skills_directory) {
  auto config = planned_config(plan);
  if (!config) {
    return fail(std::move(config).error());
  }
  std::vector<std::string> installed;
  for (const Skill& skill : load_suite_skills(*config)) {
    const std::filesystem::path path =
        std::filesystem::path(skills_directory) / skill.id / "SKILL.md";
    std::string content = skill_file_text(skill);
    auto existing = plan.read(path);
    if (existing && *existing == content) {
      continue;
    }
    plan.write(path, std::move(content));
    installed.push_back(skill.id);
  }
  return installed;
}

} // namespace

Result<bool, InstallError> add_hook_entry(json& document, std::string_view event_key,
                                          std::string_view command, std::string_view matcher) {
  if (!document.is_object()) {
    return fail(not_an_object("hook config"));
  }
  auto hooks = document.find("hooks");
  if (hooks == document.end()) {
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
    return false;
  }
  groups->push_back(hook_group(command, matcher));
  return true;
}

Result<InstallReport, InstallError> plan_adapter(WritePlan& plan, std::string_view tool_name) {
  const AdapterToolRow* tool = find_adapter_tool(tool_name);
  if (tool == nullptr) {
    return fail(InstallError{"unknown adapter tool: " + std::string(tool_name)});
  }
  plan_init(plan);
  InstallReport report;
  report.hook_config_path = plan.root() / tool->hook_file;

  auto recorded = record_adapter(plan, tool->name);
  if (!recorded) {
    return fail(std::move(recorded).error());
  }
  report.config_updated = *recorded;

  auto wired = wire_hooks(plan, *tool);
  if (!wired) {
    return fail(std::move(wired).error());
  }
  report.hooks_updated = *wired;

  auto installed = plan_skills(plan, tool->skills_directory);
  if (!installed) {
    return fail(std::move(installed).error());
  }
  report.skills_installed = std::move(*installed);
  return report;
}

Result<InstallReport, InstallError> enable_adapter(const std::filesystem::path& root,
                                                   std::string_view tool_name) {
  if (find_adapter_tool(tool_name) == nullptr) {
    return fail(InstallError{"unknown adapter tool: " + std::string(tool_name)});
  }
  auto lock = lock_repository(root);
  if (!lock) {
    return fail(InstallError{lock.error().message});
  }
  WritePlan plan(root);
  auto report = plan_adapter(plan, tool_name);
  if (!report) {
    return report;
  }
  if (auto written = plan.commit(); !written) {
    return fail(InstallError{written.error().message});
  }
  return report;
}

} // namespace quillstead::adapters
