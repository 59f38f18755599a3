#pragma once

// The built-in catalog: 31 standards and 31 skills embedded in the program,
// both as their Markdown text and as the records parsed from it when the
// program was built (compiled_catalog.hpp), looked up by id.

#include "skill.hpp"
#include "standard.hpp"
#include "util/result.hpp"

#include <string_view>
#include <vector>

namespace quillstead::registry {

// One embedded document.
struct CatalogEntry {
  std::string_view id;
  std::string_view path; // "standards/<id>.md" or "skills/<id>/SKILL.md"
  std::string_view text;
};

// The embedded standards, and the embedded skills, each in path order; what
// users see comes in suite order instead (suite.hpp).
const std::vector<CatalogEntry>& builtin_standards();
const std::vector<CatalogEntry>& builtin_skills();

// A copy of the built-in standard. Its document parsed when the program was
// built (a document that does not parse fails the build), so this succeeds.
// An id the catalog lacks stops the process: that is a defect of the program.
Result<Standard, StandardError> standard(std::string_view id);

// A copy of the built-in skill. An unknown id stops the process.
Skill skill(std::string_view id);

} // namespace quillstead::registry
