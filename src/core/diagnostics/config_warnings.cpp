#include "config_warnings.hpp"

#include "adapter_kinds.hpp"
#include "config.hpp"
#include "document_parts.hpp"
#include "util/glob.hpp"
#include "util/utf8.hpp"
#include "warning_text.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

namespace quillstead::diagnostics {
namespace {

const std::string k_config_path(k_config_file_name);

Diagnostic config_warning(const yaml::Mark& place, std::string message) {
  return Diagnostic{k_config_path, place.line, place.column, Severity::warning, std::move(message)};
}

// A key the configuration does not know drops the setting it was meant for:
// `suite:` loses the catalog, `standard:` the repository's own documents.
void add_unknown_keys(const yaml::Node& mapping, std::vector<Diagnostic>& warnings) {
  const auto known = config_keys();
  for (const auto& [key, value] : mapping.entries) {
    if (key.kind != yaml::NodeKind::scalar ||
        std::find(known.begin(), known.end(), key.value) != known.end()) {
      continue;
    }
    warnings.push_back(config_warning(
        key.start, with_suggestion("unknown key " + in_backticks(key.value) + " is ignored",
                                   key.value, known)));
  }
}

std::vector<std::string_view> tool_names() {
  std::vector<std::string_view> names;
  for (const AdapterToolRow& row : adapter_tools()) {
    names.push_back(row.name);
  }
  return names;
}

void add_unknown_tools(const yaml::Node& mapping, std::vector<Diagnostic>& warnings) {
  const yaml::Node* adapters = value_of(mapping, "adapters");
  if (adapters == nullptr || adapters->kind != yaml::NodeKind::mapping) {
    return;
  }
  const std::vector<std::string_view> known = tool_names();
  for (const auto& [name, enabled] : adapters->entries) {
    if (name.kind != yaml::NodeKind::scalar || find_adapter_tool(name.value) != nullptr) {
      continue;
    }
    warnings.push_back(config_warning(
        name.start,
        with_suggestion("unknown tool " + in_backticks(name.value) + " under `adapters`",
                        name.value, known)));
  }
}

// Where the pattern is written: its item in the `standards` list.
yaml::Mark pattern_place(const std::optional<yaml::Node>& mapping, std::size_t index) {
  const yaml::Node* standards = mapping ? value_of(*mapping, "standards") : nullptr;
  if (standards == nullptr || standards->kind != yaml::NodeKind::sequence ||
      index >= standards->items.size()) {
    return yaml::Mark{};
  }
  return standards->items[index].start;
}

// The default pattern finding nothing is how a repository without standards
// of its own looks, so it warns only about files in its folder that it does
// not read: an empty or absent folder is no mistake, a `.markdown` file is.
void add_unread_files(const ScannedPattern& pattern, std::vector<Diagnostic>& warnings) {
  for (const std::string& file : pattern.unmatched_files) {
    // No wildcard matches a name that is not UTF-8, whatever it ends with.
    const std::string reason = utf8::is_valid(file)
                                   ? "the default standards pattern " +
                                         in_backticks(pattern.pattern) + " reads only `.md` files"
                                   : "its path is not UTF-8";
    warnings.push_back(
        Diagnostic{file, 1, 1, Severity::warning, in_backticks(file) + " is not read: " + reason});
  }
}

void add_empty_patterns(const RepositoryScan& scan, const std::optional<yaml::Node>& mapping,
                        std::vector<Diagnostic>& warnings) {
  for (const ScannedPattern& pattern : scan.patterns) {
    if (pattern.matches > 0) {
      continue;
    }
    if (pattern.is_default) {
      add_unread_files(pattern, warnings);
    } else if (glob::Pattern::compile(pattern.pattern)) { // else an error says why
      warnings.push_back(config_warning(pattern_place(mapping, pattern.index),
                                        "standards pattern " + in_backticks(pattern.pattern) +
                                            " matches no file"));
    }
  }
}

} // namespace

std::vector<Diagnostic> config_warnings(const RepositoryScan& scan) {
  std::vector<Diagnostic> warnings;
  const std::optional<yaml::Node>& mapping = scan.config_tree;
  if (mapping) {
    add_unknown_keys(*mapping, warnings);
    add_unknown_tools(*mapping, warnings);
  }
  add_empty_patterns(scan, mapping, warnings);
  return warnings;
}

} // namespace quillstead::diagnostics
