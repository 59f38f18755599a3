#pragma once

// Warnings: what loads without error but is almost surely a mistake, such as
// a misspelt key that silently drops standards, or a keyword that can never
// match. Each comes with its place and, when a known name is close, a
// suggestion.

#include "diagnostic.hpp"
#include "skill.hpp"
#include "standard.hpp"
#include "util/yaml_reader.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quillstead::diagnostics {

// One repository document that `check --all` read.
struct ScannedDocument {
  std::string path;                 // relative to the repository root, "/"-separated
  std::string text;                 // the whole file
  std::optional<Standard> standard; // absent when it failed to parse
};

// One standards pattern and how many documents its walk found.
struct ScannedPattern {
  std::string pattern;     // as written in quillstead.yaml, or the default pattern
  bool is_default = false; // true when quillstead.yaml lists none
  std::size_t index = 0;   // its place in the "standards" list
  std::size_t matches = 0; // documents the walk yielded
  // The default pattern only, when it matched nothing: the files below its
  // folder all the same (folder_files gives them), each one a standard
  // written with another extension, such as `.markdown`.
  std::vector<std::string> unmatched_files;
};

// Everything `check --all` read, as far as it could be read.
struct RepositoryScan {
  std::optional<std::string> config_text; // quillstead.yaml, when present and readable
  std::optional<yaml::Node> config_tree;  // its one document, when that is a mapping
  std::vector<ScannedPattern> patterns;   // in configuration order
  std::vector<ScannedDocument> documents; // in load order
  std::vector<Standard> standards;        // every standard loaded: suites, then documents
  std::vector<Skill> skills;              // the skills of the pinned suites
  bool session_index = false;             // quillstead.yaml's `session-index`
};

// Every warning for the scan, in the order: quillstead.yaml, then the
// documents in load order, each by line and column.
std::vector<Diagnostic> collect_warnings(const RepositoryScan& scan);

} // namespace quillstead::diagnostics
