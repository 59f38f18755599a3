/*
 * Exposes the catalog embedded in the program in two forms. Raw Markdown files are filtered by
 * path into standards and skills, and records parsed at build time are looked up by id. Both lists
 * are built on first use and cached in function-local statics. An id missing from the compiled
 * catalog ends the process with status 1 instead of returning an error.
 */
#include "registry.hpp"

#include "catalog_data.hpp"
#include "compiled_catalog.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quillstead::registry {
namespace {

constexpr std::string_view k_standards_prefix = "standards/";
constexpr std::string_view k_standards_suffix = ".md";
constexpr std::string_view k_skills_prefix = "skills/";
constexpr std::string_view k_skills_suffix = "/SKILL.md";

// A defect of the built-in catalog is never a user error: say so and stop.
[[noreturn]] void stop(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::exit(1);
}

std::string quoted(std::string_view id) {
  return "\"" + std::string(id) + "\"";
}

std::vector<CatalogEntry> entries_between(std::string_view prefix, std::string_view suffix) {
  std::vector<CatalogEntry> entries;
  for (const catalog_data::EmbeddedFile& file : catalog_data::embedded_files()) {
    const std::string_view path = file.relative_path;
    // The length check keeps the id non-empty. For "skills/lint/SKILL.md" the id is "lint", while
    // "skills/a/b/SKILL.md" is skipped because its id holds a slash.
    if (path.size() > prefix.size() + suffix.size() && path.starts_with(prefix) &&
        path.ends_with(suffix)) {
      const std::string_view id =
          path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
      if (id.find('/') == std::string_view::npos) {
        entries.push_back(CatalogEntry{id, path, file.text});
      }
    }
  }
  return entries;
}

} // namespace

const std::vector<CatalogEntry>& builtin_standards() {
  static const std::vector<CatalogEntry> entries =
      entries_between(k_standards_prefix, k_standards_suffix);
  return entries;
}

const std::vector<CatalogEntry>& builtin_skills() {
  static const std::vector<CatalogEntry> entries =
      entries_between(k_skills_prefix, k_skills_suffix);
  return entries;
}

// stop never returns, so past the check the entry is non-null and the compiled record is converted
// by to_standard.
Result<Standard, StandardError> standard(std::string_view id) {
  const compiled_catalog::Entry* entry = compiled_catalog::find(compiled_catalog::standards(), id);
  if (entry == nullptr) {
    stop("registry: unknown standard id " + quoted(id) +
         " \xE2\x80\x94 this is a bug in suite, not user input");
  }
  return compiled_catalog::to_standard(*entry);
}

Skill skill(std::string_view id) {
  const compiled_catalog::Entry* entry = compiled_catalog::find(compiled_catalog::skills(), id);
  if (entry == nullptr) {
    stop("registry: unknown skill id " + quoted(id) +
         " \xE2\x80\x94 this is a bug in suite, not user input");
  }
  return compiled_catalog::to_skill(*entry);
}

} // namespace quillstead::registry
