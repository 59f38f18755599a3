#pragma once

// Standard documents: Markdown with a YAML front-matter block and a required
// "## Rule" section.

#include "diagnostics/document_position.hpp"
#include "document_selectors.hpp"
#include "util/result.hpp"
#include "util/yaml_reader.hpp"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillstead {

// The message of a standard or skill document that has no front matter to read.
inline constexpr std::string_view k_no_front_matter_message =
    "document must start with a frontmatter block";

// One standard document. Owns all of its text.
struct Standard {
  std::string id;
  std::string title;
  Selectors selectors;
  bool must_read = false;
  std::vector<std::string> supersedes;
  std::vector<std::string> relates_to;
  std::string rule;
  std::optional<std::string> why;
  std::optional<std::string> how_to_apply;
  std::filesystem::path path;
  bool operator==(const Standard&) const = default;
};

// Why a standard document was rejected; displayed with the module's prefix.
struct StandardError {
  std::string message;
  // Where in the document, when a place closer than its start is known.
  std::optional<diagnostics::FilePosition> place = std::nullopt;
  std::string display() const { return "invalid standard document: " + message; }
};

// The error of splitting off the front matter or of reading a front-matter record.
struct FrontMatterError {
  enum class Kind { type_error, deserialize_error };
  Kind kind = Kind::deserialize_error;
  std::string detail; // expected type name, or the deserialize description
  // Where in the front-matter text: the value of the wrong type, or the
  // syntax error. Absent for a missing field, which has no place of its own.
  std::optional<yaml::Mark> mark = std::nullopt;
  std::string display() const;
};

// A document cut into its front-matter value and its body.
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

// The text without the Unicode white space at both ends, or at its end only.
std::string_view trim_white_space(std::string_view text);
std::string_view trim_white_space_end(std::string_view text);

// Reading front-matter values, shared by the standard and skill records.
namespace front_matter {

// The value of each of `names` present in `mapping`, as (index into `names`, value),
// in the order the keys first appear; a repeated key keeps its last value.
std::vector<std::pair<std::size_t, const yaml::Node*>>
named_values(const yaml::Node& mapping, std::span<const std::string_view> names);

// A YAML string, else the type error for "string".
Result<std::string, FrontMatterError> read_string(const yaml::Node& value);

// A YAML sequence of strings, else the type error for "array" or "string".
Result<std::vector<std::string>, FrontMatterError> read_string_list(const yaml::Node& value);

// A YAML boolean, else the type error for "boolean".
Result<bool, FrontMatterError> read_boolean(const yaml::Node& value);

// The type error naming the expected type, placed at the value found instead,
// and the error for a missing key.
FrontMatterError type_error(std::string_view expected, const yaml::Node& found);
FrontMatterError missing_field(std::string_view name);

// Reads a front-matter value into a record: `read_field(index, value)` gets the
// index into `names` and the value of each of `names` present, as named_values
// gives them, and its first failure is the result. Fails with the type error
// for "hash map" when `value` is not a mapping, and then with the missing-field
// error of the first of `required` (indexes into `names`) that is absent.
template <typename ReadField>
Result<void, FrontMatterError>
read_fields(const yaml::Node& value, std::span<const std::string_view> names,
            std::initializer_list<std::size_t> required, ReadField&& read_field) {
  if (value.kind != yaml::NodeKind::mapping) {
    return fail(type_error("hash map", value));
  }
  const auto present = named_values(value, names);
  for (const auto& [key, field] : present) {
    if (Result<void, FrontMatterError> read = read_field(key, *field); !read) {
      return read;
    }
  }
  for (const std::size_t key : required) {
    if (std::none_of(present.begin(), present.end(),
                     [&](const auto& entry) { return entry.first == key; })) {
      return fail(missing_field(names[key]));
    }
  }
  return {};
}

} // namespace front_matter

namespace standard {

// The fields a standard's front matter carries.
struct Frontmatter {
  std::string id;
  std::string title;
  Selectors selectors;
  bool must_read = false;
  std::vector<std::string> supersedes;
  std::vector<std::string> relates_to;
};

// The keys a standard's front matter may hold, in the order of the record's
// fields; any other key is ignored.
std::span<const std::string_view> frontmatter_keys();

// Reads the record from a front-matter value; fails on the first wrong value or a
// missing id or title.
Result<Frontmatter, FrontMatterError> read_frontmatter(const yaml::Node& value);

} // namespace standard

// Parses one standard document; `path` is stored as given and used for nothing else.
Result<Standard, StandardError> parse_standard(std::string_view text, std::filesystem::path path);

} // namespace quillstead
