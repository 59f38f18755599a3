#include "adapters/install_hooks.hpp"

#include "adapters/hook_file_json.hpp"
#include "adapters/tool_protocol.hpp"
#include "util/json_text.hpp"
#include "util/utf8.hpp"
#include "write_plan.hpp"

#include <nlohmann/json.hpp>
#include <optional>

namespace quillstead::adapters {
namespace {

using nlohmann::json;

std::string hook_command(const AdapterToolRow& tool, AdapterHookEvent event) {
  return "quillstead adapter-hook " + std::string(tool.name) + " --event " +
         std::string(event_text(event));
}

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

// Adds each entry of the tool that the document lacks; returns the added ones
// on their own (an empty object when none was missing), for a file that is
// not to be rewritten.
Result<json, InstallError> add_missing_entries(json& document, const AdapterToolRow& tool) {
  json added = json::object();
  for (const ToolEventKey& key : tool.events) {
    const std::string command = hook_command(tool, key.event);
    const auto add = [&](json& target) {
      return tool.protocol->add_hook_entry(target, key.hook_key, command, key.matcher);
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

} // namespace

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

} // namespace quillstead::adapters
