#pragma once

// Skill documents: a front-matter block with a name and a description, then a
// free-form Markdown playbook.

#include "standard.hpp"
#include "util/result.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillstead {

// One skill document. Owns all of its text.
struct Skill {
  std::string id; // the catalog key
  std::string name;
  std::string description;
  Selectors selectors;
  std::string body; // trimmed at both ends
  std::filesystem::path path;
  bool operator==(const Skill&) const = default;
};

// Why a skill document was rejected; displayed with the module's prefix.
struct SkillError {
  std::string message;
  std::string display() const { return "invalid skill document: " + message; }
};

namespace skill {

// The fields a skill's front matter carries.
struct Frontmatter {
  std::string name;
  std::string description;
  Selectors selectors;
};

// Reads the record from a front-matter value; fails on the first wrong value or a
// missing name or description.
Result<Frontmatter, FrontMatterError> read_frontmatter(const yaml::Node& value);

} // namespace skill

// Parses one skill document stored under `id`; `path` is stored as given.
Result<Skill, SkillError> parse_skill(std::string_view text, std::string_view id,
                                      std::filesystem::path path);

} // namespace quillstead
