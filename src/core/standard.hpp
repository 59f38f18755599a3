#pragma once

// Standard documents: Markdown with a YAML front-matter block and a required
// "## Rule" section.

#include "util/result.hpp"
#include "util/yaml_reader.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillstead {

// One standard document. Owns all of its text.
struct Standard {
  std::string id;
  std::string title;
  std::vector<std::string> keywords;
  std::vector<std::string> paths;
  bool must_read = false;
  std::vector<std::string> supersedes;
  std::vector<std::string> relates_to;
  std::string rule;
  std::optional<std::string> why;
  std::optional<std::string> how_to_apply;
  std::filesystem::path path;
};

struct StandardError {
  std::string message;
  std::string display() const { return "invalid standard document: " + message; }
};

// The error of splitting off the front matter or of reading a front-matter record.
struct FrontMatterError {
  enum class Kind { type_error, deserialize_error };
  Kind kind;
  std::string detail; // expected type name, or the deserialize description
  std::string display() const;
};

struct FrontMatterSplit {
  std::optional<yaml::Node> front_matter; // absent when the document has none
  std::string body;
};

// Splits a document into its front-matter value and its body. Fails only when
// the front matter is not valid YAML.
Result<FrontMatterSplit, FrontMatterError> split_front_matter(std::string_view text);

// The trimmed text after the first "## {heading}" marker up to the next line
// that starts with "## ", or nothing when absent or empty.
std::optional<std::string> extract_section(std::string_view body, std::string_view heading);

namespace standard {

// The fields a standard's front matter carries.
struct Frontmatter {
  std::string id;
  std::string title;
  std::vector<std::string> keywords;
  std::vector<std::string> paths;
  bool must_read = false;
  std::vector<std::string> supersedes;
  std::vector<std::string> relates_to;
};

Result<Frontmatter, FrontMatterError> read_frontmatter(const yaml::Node& value);

} // namespace standard

// Parses one standard document; `path` is stored as given and used for nothing else.
Result<Standard, StandardError> parse_standard(std::string_view text, std::filesystem::path path);

} // namespace quillstead
