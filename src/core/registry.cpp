#include "registry.hpp"

#include "catalog_data.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>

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

using StandardMap = std::unordered_map<std::string_view, Result<Standard, StandardError>>;
using SkillMap = std::unordered_map<std::string_view, Skill>;

// The maps are never destroyed: tearing them down at exit is work for nothing.
const StandardMap& parsed_standards() {
  static const StandardMap* const map = new StandardMap([] {
    StandardMap built;
    built.reserve(builtin_standards().size());
    for (const CatalogEntry& entry : builtin_standards()) {
      built.emplace(entry.id, parse_standard(entry.text, std::string(entry.path)));
    }
    return built;
  }());
  return *map;
}

const SkillMap& parsed_skills() {
  static const SkillMap* const map = new SkillMap([] {
    SkillMap built;
    built.reserve(builtin_skills().size());
    for (const CatalogEntry& entry : builtin_skills()) {
      auto skill = parse_skill(entry.text, entry.id, std::string(entry.path));
      if (!skill) {
        stop("registry: embedded skill " + quoted(entry.id) +
             " failed to parse: " + skill.error().display());
      }
      built.emplace(entry.id, std::move(*skill));
    }
    return built;
  }());
  return *map;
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

Result<Standard, StandardError> standard(std::string_view id) {
  const StandardMap& map = parsed_standards();
  auto found = map.find(id);
  if (found == map.end()) {
    stop("registry: unknown standard id " + quoted(id) +
         " \xE2\x80\x94 this is a bug in suite, not user input");
  }
  return found->second;
}

Skill skill(std::string_view id) {
  const SkillMap& map = parsed_skills();
  auto found = map.find(id);
  if (found == map.end()) {
    stop("registry: unknown skill id " + quoted(id) +
         " \xE2\x80\x94 this is a bug in suite, not user input");
  }
  return found->second;
}

} // namespace quillstead::registry
