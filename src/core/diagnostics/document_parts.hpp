#pragma once

// The parts of a standard document that warnings point at: its front matter as
// a tree (whose nodes keep their marks) and the "## Rule" marker that its Rule
// section was read from, each findable in the file.

#include "util/yaml_reader.hpp"

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace quillstead::diagnostics {

struct DocumentParts {
  std::optional<yaml::Node> front_matter; // present when it reads as a mapping
  // The offset in the file of the "## Rule" marker the Rule section is read
  // from; absent when the body has none.
  std::optional<std::size_t> rule_marker;
};

// Reads the parts of a whole document; what does not read is absent.
DocumentParts read_document_parts(std::string_view document);

// The value of `key` in a mapping (a front matter or the configuration), the
// last one when the key is repeated, as a document's record keeps it; null
// when absent.
const yaml::Node* value_of(const yaml::Node& mapping, std::string_view key);

// The same entry, key and value.
const std::pair<yaml::Node, yaml::Node>* entry_of(const yaml::Node& mapping, std::string_view key);

} // namespace quillstead::diagnostics
