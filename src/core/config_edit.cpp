#include "config_edit.hpp"

#include "config.hpp"
#include "util/yaml_writer.hpp"
#include "write_plan.hpp"

#include <optional>
#include <set>

namespace quillstead {
namespace {

Error from_yaml(const yaml::SyntaxError& error) {
  return Error{error.display()};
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
  switch (yaml::scalar_type(key)) {
  case yaml::ScalarType::null:
    return "n";
  case yaml::ScalarType::boolean:
    return is_true_scalar(key) ? "t" : "f";
  case yaml::ScalarType::string:
    return "s" + key.value;
  default:
    return "v" + key.value;
  }
}

// A mapping may not name a key twice anywhere in the document: written back,
// both would be kept, and which one counts would change.
std::optional<Error> find_repeated_key(const yaml::Node& node, const std::string& path) {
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
      return Error{(path.empty() ? "" : path + ": ") + "duplicate entry " + describe_key(key) +
                   yaml::position_suffix(node.start)};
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

// Whether two scalars are the same text of the same type; quoting and tags
// that leave the type as it is do not count.
bool same_scalar(const yaml::Node& a, const yaml::Node& b) {
  return a.value == b.value && yaml::scalar_type(a) == yaml::scalar_type(b);
}

bool same_values(const yaml::Node& a, const yaml::Node& b) {
  if (a.kind != b.kind) {
    return false;
  }
  if (a.kind == yaml::NodeKind::scalar) {
    return same_scalar(a, b);
  }
  if (a.tag != b.tag || a.items.size() != b.items.size() || a.entries.size() != b.entries.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    if (!same_values(a.items[i], b.items[i])) {
      return false;
    }
  }
  for (std::size_t i = 0; i < a.entries.size(); ++i) {
    if (!same_values(a.entries[i].first, b.entries[i].first) ||
        !same_values(a.entries[i].second, b.entries[i].second)) {
      return false;
    }
  }
  return true;
}

// An edit in place is kept only when its text reads as the tree the edit
// gave, so that no layout it missed can change what the file means.
bool reads_as(std::string_view text, const yaml::Node& document) {
  auto documents = yaml::read_documents(text, false);
  return documents && documents->size() == 1 && same_values(documents->front(), document);
}

// Whether the file holds a comment (or at least a "#" that may start one).
bool may_hold_comments(std::string_view text) {
  return text.find('#') != std::string_view::npos;
}

// A file with comments is edited in place, when that text reads as the
// changed tree, since writing the tree again would drop them. Any other file
// is the whole tree written again, in the form it has always had.
Result<std::string> edited_config_text(const EditableConfig& changed, const ConfigText& text) {
  if (!may_hold_comments(changed.text)) {
    return write_editable_config(changed);
  }
  if (auto edited = text.result(); edited && reads_as(*edited, changed.document)) {
    return std::move(*edited);
  }
  return write_editable_config(changed);
}

} // namespace

bool is_string_scalar(const yaml::Node& node, std::string_view text) {
  return node.kind == yaml::NodeKind::scalar && node.value == text &&
         yaml::scalar_type(node) == yaml::ScalarType::string;
}

bool is_true_scalar(const yaml::Node& node) {
  return node.kind == yaml::NodeKind::scalar &&
         yaml::scalar_type(node) == yaml::ScalarType::boolean &&
         (node.value == "true" || node.value == "True" || node.value == "TRUE");
}

yaml::Node plain_scalar(std::string_view text) {
  yaml::Node node;
  node.value = std::string(text);
  return node;
}

std::pair<yaml::Node, yaml::Node>* find_config_entry(yaml::Node& mapping, std::string_view key) {
  for (auto it = mapping.entries.rbegin(); it != mapping.entries.rend(); ++it) {
    if (is_string_scalar(it->first, key)) {
      return &*it;
    }
  }
  return nullptr;
}

yaml::Node* find_config_value(yaml::Node& mapping, std::string_view key) {
  auto* entry = find_config_entry(mapping, key);
  return entry != nullptr ? &entry->second : nullptr;
}

Result<EditableConfig> read_editable_config(std::string text) {
  auto documents = yaml::read_documents(text, false);
  if (!documents) {
    return fail(from_yaml(documents.error()));
  }
  if (documents->size() > 1) {
    return fail(
        Error{"deserializing from YAML containing more than one document is not supported"});
  }
  if (documents->empty() || documents->front().kind != yaml::NodeKind::mapping) {
    return fail(Error{std::string(k_config_file_name) + " must be a YAML mapping"});
  }
  if (auto repeated = find_repeated_key(documents->front(), "")) {
    return fail(std::move(*repeated));
  }
  return EditableConfig{std::move(text), std::move(documents->front())};
}

Result<std::string> write_editable_config(const EditableConfig& config) {
  if (yaml::has_aliases(config.text)) {
    return fail(Error{
        std::string(k_config_file_name) +
        " uses YAML aliases, which a rewrite would expand into copies; replace each alias with "
        "its value, then run the command again"});
  }
  return yaml::write_document(config.document);
}

Result<bool> edit_planned_config(WritePlan& plan,
                                 const std::function<bool(yaml::Node&, ConfigText&)>& edit) {
  const std::filesystem::path path(k_config_file_name);
  TRY(plan.check_target(path));
  TRY_ASSIGN(std::string text, plan.read(path));
  TRY_ASSIGN(EditableConfig config, read_editable_config(std::move(text)));
  ConfigText in_place(config.text);
  if (!edit(config.document, in_place)) {
    return false;
  }
  TRY_ASSIGN(std::string written, edited_config_text(config, in_place));
  plan.write(path, std::move(written));
  return true;
}

} // namespace quillstead
