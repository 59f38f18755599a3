#include "document_parts.hpp"

#include "standard.hpp"

namespace quillstead::diagnostics {
namespace {

constexpr std::string_view k_rule_marker = "## Rule";

std::size_t count_markers(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = text.find(k_rule_marker); at != std::string_view::npos;
       at = text.find(k_rule_marker, at + 1)) {
    ++count;
  }
  return count;
}

// The body is the tail of the file after the front matter, with only the
// carriage returns before line feeds dropped, which can neither make nor
// break a marker. So the body's first marker, the one its Rule section is
// read from, is the file's marker with as many markers after it.
std::optional<std::size_t> rule_marker_in_file(std::string_view document, std::string_view body) {
  const std::size_t in_body = count_markers(body);
  if (in_body == 0) {
    return std::nullopt;
  }
  std::size_t to_skip = count_markers(document) - in_body;
  std::size_t at = document.find(k_rule_marker);
  for (; to_skip > 0; --to_skip) {
    at = document.find(k_rule_marker, at + 1);
  }
  return at;
}

} // namespace

DocumentParts read_document_parts(std::string_view document) {
  DocumentParts parts;
  auto split = split_front_matter(document);
  if (!split) {
    return parts;
  }
  if (split->front_matter && split->front_matter->kind == yaml::NodeKind::mapping) {
    parts.front_matter = std::move(split->front_matter);
  }
  parts.rule_marker = rule_marker_in_file(document, split->body);
  return parts;
}

const yaml::Node* value_of(const yaml::Node& mapping, std::string_view key) {
  const auto* entry = entry_of(mapping, key);
  return entry == nullptr ? nullptr : &entry->second;
}

const std::pair<yaml::Node, yaml::Node>* entry_of(const yaml::Node& mapping, std::string_view key) {
  const std::pair<yaml::Node, yaml::Node>* found = nullptr;
  for (const auto& entry : mapping.entries) {
    if (entry.first.kind == yaml::NodeKind::scalar && entry.first.value == key) {
      found = &entry;
    }
  }
  return found;
}

} // namespace quillstead::diagnostics
