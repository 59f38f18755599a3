#include "adapters/install.hpp"

#include "adapter_kinds.hpp"
#include "check.hpp"
#include "config.hpp"
#include "init.hpp"
#include "util/file_io.hpp"
#include "util/json_text.hpp"
#include "util/yaml_reader.hpp"
#include "util/yaml_writer.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

namespace quillstead::adapters {
namespace {

using nlohmann::json;

struct ToolFiles {
  std::string_view name;
  std::string_view hook_config;
  std::string_view skills_directory;
};

constexpr std::array<ToolFiles, 2> k_tools = {{
    {"claude-code", ".claude/settings.json", ".claude/skills"},
    {"codex", ".codex/hooks.json", ".agents/skills"},
}};

// Entries are added in this order.
constexpr std::array<AdapterHookEvent, 2> k_events = {AdapterHookEvent::user_prompt_submit,
                                                      AdapterHookEvent::session_start};

// Deeper documents are refused rather than risk the stack while writing them
// back; real hook files are a handful of levels deep.
constexpr std::size_t k_max_json_depth = 128;

const ToolFiles* find_tool(std::string_view name) {
  const auto* found = std::find_if(k_tools.begin(), k_tools.end(),
                                   [&](const ToolFiles& tool) { return tool.name == name; });
  return found == k_tools.end() ? nullptr : found;
}

std::string hook_command(std::string_view tool_name, AdapterHookEvent event) {
  return "quillstead adapter-hook " + std::string(tool_name) + " --event " +
         std::string(event_text(event));
}

InstallError from_io(const file_io::IoError& error) {
  return InstallError{error.message};
}

// ---- quillstead.yaml -------------------------------------------------------

InstallError from_yaml(const yaml::SyntaxError& error) {
  return InstallError{error.display()};
}

bool is_text(const yaml::Node& node, std::string_view text) {
  return node.kind == yaml::NodeKind::scalar && node.value == text &&
         yaml::scalar_type(node) == yaml::ScalarType::string;
}

bool is_true(const yaml::Node& node) {
  return node.kind == yaml::NodeKind::scalar &&
         yaml::scalar_type(node) == yaml::ScalarType::boolean &&
         (node.value == "true" || node.value == "True" || node.value == "TRUE");
}

yaml::Node scalar(std::string_view text) {
  yaml::Node node;
  node.value = std::string(text);
  return node;
}

// The value of the key's last occurrence, as the configuration reader keeps it.
yaml::Node* find_value(yaml::Node& mapping, std::string_view key) {
  for (auto it = mapping.entries.rbegin(); it != mapping.entries.rend(); ++it) {
    if (is_text(it->first, key)) {
      return &it->second;
    }
  }
  return nullptr;
}

// Sets adapters.<tool> to true in the document. False when it already was.
bool enable_in_document(yaml::Node& document, std::string_view tool_name) {
  yaml::Node* adapters = find_value(document, "adapters");
  if (adapters != nullptr && adapters->kind == yaml::NodeKind::mapping) {
    yaml::Node* enabled = find_value(*adapters, tool_name);
    if (enabled == nullptr) {
      adapters->entries.emplace_back(scalar(tool_name), scalar("true"));
    } else if (is_true(*enabled)) {
      return false;
    } else {
      *enabled = scalar("true");
    }
    return true;
  }
  yaml::Node fresh;
  fresh.kind = yaml::NodeKind::mapping;
  fresh.entries.emplace_back(scalar(tool_name), scalar("true"));
  if (adapters != nullptr) {
    *adapters = std::move(fresh);
  } else {
    document.entries.emplace_back(scalar("adapters"), std::move(fresh));
  }
  return true;
}

// How a repeated key is named: strings quoted, other scalars as written.
std::string describe_key(const yaml::Node& key) {
  if (key.kind != yaml::NodeKind::scalar) {
    return "in YAML map";
  }
  switch (yaml::scalar_type(key)) {
  case yaml::ScalarType::null:
    return "with null key";
  case yaml::ScalarType::string:
    return "with key " + yaml::quoted_text(key.value);
  default:
    return "with key " + key.value;
  }
}

// What a scalar key stands for, so that "true" and "True" count as one key.
std::optional<std::string> key_identity(const yaml::Node& key) {
  if (key.kind != yaml::NodeKind::scalar) {
    return std::nullopt;
  }
  const yaml::ScalarType type = yaml::scalar_type(key);
  switch (type) {
  case yaml::ScalarType::null:
    return "n";
  case yaml::ScalarType::boolean:
    return is_true(key) ? "t" : "f";
  case yaml::ScalarType::string:
    return "s" + key.value;
  default:
    return "v" + key.value;
  }
}

// A mapping may not name a key twice anywhere in the document; the file is
// refused before anything is written, rather than rewritten with both.
std::optional<InstallError> find_repeated_key(const yaml::Node& node, const std::string& path) {
  if (node.kind == yaml::NodeKind::sequence) {
    for (std::size_t i = 0; i < node.items.size(); ++i) {
      if (auto error = find_repeated_key(node.items[i], path + "[" + std::to_string(i) + "]")) {
        return error;
      }
    }
  }
  if (node.kind != yaml::NodeKind::mapping) {
    return std::nullopt;
  }
  std::set<std::string> seen;
  for (const auto& [key, value] : node.entries) {
    auto identity = key_identity(key);
    if (identity && !seen.insert(std::move(*identity)).second) {
      return InstallError{(path.empty() ? "" : path + ": ") + "duplicate entry " +
                          describe_key(key) + yaml::position_suffix(node.start)};
    }
  }
  for (const auto& [key, value] : node.entries) {
    const std::string name = key.kind == yaml::NodeKind::scalar ? key.value : "?";
    if (auto error = find_repeated_key(value, path.empty() ? name : path + "." + name)) {
      return error;
    }
  }
  return std::nullopt;
}

Result<yaml::Node, InstallError> read_config_document(std::string_view text) {
  auto documents = yaml::read_documents(text, false);
  if (!documents) {
    return fail(from_yaml(documents.error()));
  }
  if (documents->size() > 1) {
    return fail(
        InstallError{"deserializing from YAML containing more than one document is not supported"});
  }
  if (documents->empty() || documents->front().kind != yaml::NodeKind::mapping) {
    return fail(InstallError{std::string(k_config_file_name) + " must be a YAML mapping"});
  }
  if (auto repeated = find_repeated_key(documents->front(), "")) {
    return fail(std::move(*repeated));
  }
  return std::move(documents->front());
}

// Records the tool as enabled; true when the file was rewritten.
Result<bool, InstallError> record_adapter(const std::filesystem::path& root,
                                          std::string_view tool_name) {
  const std::filesystem::path path = root / k_config_file_name;
  auto text = file_io::read_text_file(path);
  if (!text) {
    return fail(from_io(text.error()));
  }
  auto document = read_config_document(*text);
  if (!document) {
    return fail(std::move(document).error());
  }
  if (!enable_in_document(*document, tool_name)) {
    return false;
  }
  auto written = yaml::write_document(*document);
  if (!written) {
    return fail(InstallError{written.error().message});
  }
  if (auto saved = file_io::write_file_atomically(path, *written); !saved) {
    return fail(from_io(saved.error()));
  }
  return true;
}

// ---- hook configuration ----------------------------------------------------

// " at line {} column {}" for the place after `count` characters were read,
// counted as the JSON reader counts them.
std::string json_position(std::string_view text, std::size_t count) {
  const std::string_view before = text.substr(0, std::min(count, text.size()));
  const auto lines = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t newline = before.rfind('\n');
  const std::size_t column = newline == std::string_view::npos ? count : count - (newline + 1);
  return " at line " + std::to_string(lines + 1) + " column " + std::to_string(column);
}

// Where the nesting first goes past the limit, as a count of characters read.
std::optional<std::size_t> too_deep_at(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (escaped) {
      escaped = false;
    } else if (in_string) {
      escaped = c == '\\';
      in_string = c != '"';
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > k_max_json_depth) {
        return i + 1;
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

// Builds nothing; only keeps the reader's first error and where it happened.
class ErrorLocator final : public nlohmann::json_sax<json> {
public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }

  bool parse_error(std::size_t position, const std::string&,
                   const json::exception& error) override {
    m_position = position;
    m_message = error.what();
    return false;
  }

  // The reader's own description, without its exception id and position prefix.
  std::string message() const {
    if (m_message.find("number overflow") != std::string::npos) {
      return "number out of range";
    }
    const std::size_t start = m_message.find("parse error");
    const std::size_t colon = m_message.find(": ", start == std::string::npos ? 0 : start);
    return colon == std::string::npos ? m_message : m_message.substr(colon + 2);
  }
  std::size_t position() const { return m_position; }

private:
  std::size_t m_position = 0;
  std::string m_message = "invalid JSON";
};

Result<json, InstallError> parse_hook_config(std::string_view text) {
  if (auto deep = too_deep_at(text)) {
    return fail(InstallError{"recursion limit exceeded" + json_position(text, *deep)});
  }
  json document = json::parse(text, nullptr, false);
  if (!document.is_discarded() && text.find('\0') == std::string_view::npos) {
    return document;
  }
  ErrorLocator locator;
  if (json::sax_parse(text, &locator)) {
    // The reader stops at a NUL byte as if the text ended there; what follows
    // must not be dropped when the file is written back.
    const std::size_t nul = text.find('\0');
    return fail(InstallError{"trailing characters" + json_position(text, nul + 1)});
  }
  return fail(InstallError{locator.message() + json_position(text, locator.position())});
}

Result<json, InstallError> read_hook_config(const std::filesystem::path& path) {
  if (!file_io::exists(path)) {
    return json::object();
  }
  auto text = file_io::read_text_file(path);
  if (!text) {
    return fail(from_io(text.error()));
  }
  return parse_hook_config(*text);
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

json hook_group(std::string_view command) {
  json handler = json::object();
  handler["command"] = std::string(command);
  handler["type"] = "command";
  json handlers = json::array();
  handlers.push_back(std::move(handler));
  json group = json::object();
  group["hooks"] = std::move(handlers);
  return group;
}

// Adds both entries; true when the file was written.
Result<bool, InstallError> wire_hooks(const std::filesystem::path& path,
                                      std::string_view tool_name) {
  auto document = read_hook_config(path);
  if (!document) {
    return fail(std::move(document).error());
  }
  bool added = false;
  for (AdapterHookEvent event : k_events) {
    auto result = add_hook_entry(*document, event_hook_key(event), hook_command(tool_name, event));
    if (!result) {
      return fail(std::move(result).error());
    }
    added = *result || added;
  }
  if (!added) {
    return false;
  }
  if (auto created = file_io::create_directories(path.parent_path()); !created) {
    return fail(from_io(created.error()));
  }
  // Objects keep their keys sorted, so every level comes out in byte order.
  const std::string text = json_text::pretty_json(*document) + "\n";
  if (auto saved = file_io::write_file_atomically(path, text); !saved) {
    return fail(from_io(saved.error()));
  }
  return true;
}

// ---- skills ----------------------------------------------------------------

std::string skill_file_text(const Skill& skill) {
  return "---\nname: " + skill.name + "\ndescription: " + skill.description + "\n---\n\n" +
         skill.body + "\n";
}

// Writes every skill whose file is missing or differs; returns their names.
Result<std::vector<std::string>, InstallError> install_skills(const std::filesystem::path& root,
                                                              std::string_view skills_directory) {
  auto config = load_config(root);
  if (!config) {
    return fail(InstallError{config.error().message});
  }
  std::vector<std::string> installed;
  for (const Skill& skill : load_suite_skills(*config)) {
    const std::filesystem::path path = root / skills_directory / skill.id / "SKILL.md";
    const std::string content = skill_file_text(skill);
    auto existing = file_io::read_text_file(path);
    if (existing && *existing == content) {
      continue;
    }
    if (auto created = file_io::create_directories(path.parent_path()); !created) {
      return fail(from_io(created.error()));
    }
    if (auto saved = file_io::write_file_atomically(path, content); !saved) {
      return fail(from_io(saved.error()));
    }
    installed.push_back(skill.id);
  }
  return installed;
}

} // namespace

Result<bool, InstallError> add_hook_entry(json& document, std::string_view event_key,
                                          std::string_view command) {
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
  groups->push_back(hook_group(command));
  return true;
}

Result<InstallReport, InstallError> enable_adapter(const std::filesystem::path& root,
                                                   std::string_view tool_name) {
  const ToolFiles* tool = find_tool(tool_name);
  if (tool == nullptr) {
    return fail(InstallError{"unknown adapter tool: " + std::string(tool_name)});
  }
  if (auto scaffold = run_init(root); !scaffold) {
    return fail(InstallError{scaffold.error().message});
  }
  InstallReport report;
  report.hook_config_path = root / tool->hook_config;

  auto recorded = record_adapter(root, tool->name);
  if (!recorded) {
    return fail(std::move(recorded).error());
  }
  report.config_updated = *recorded;

  auto wired = wire_hooks(report.hook_config_path, tool->name);
  if (!wired) {
    return fail(std::move(wired).error());
  }
  report.hooks_updated = *wired;

  auto installed = install_skills(root, tool->skills_directory);
  if (!installed) {
    return fail(std::move(installed).error());
  }
  report.skills_installed = std::move(*installed);
  return report;
}

} // namespace quillstead::adapters
