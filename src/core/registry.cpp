#include "registry.hpp"

#include "catalog_data.hpp"
#include "suite.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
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

std::string quoted(std::string_view id) { return "\"" + std::string(id) + "\""; }

// The catalog is listed in suite order; the embedded files come sorted by path.
// Files that no suite names keep their place after the rest.
void order_as(std::vector<CatalogEntry>& entries, std::span<const std::string_view> ids) {
  std::vector<CatalogEntry> ordered;
  ordered.reserve(entries.size());
  for (const std::string_view id : ids) {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const CatalogEntry& entry) { return entry.id == id; });
    if (found != entries.end()) {
      ordered.push_back(*found);
      found->id = {};
    }
  }
  std::copy_if(entries.begin(), entries.end(), std::back_inserter(ordered),
               [](const CatalogEntry& entry) { return !entry.id.empty(); });
  entries = std::move(ordered);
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
  static const std::vector<CatalogEntry> entries = [] {
    auto found = entries_between(k_standards_prefix, k_standards_suffix);
    order_as(found, suite::recommended_v1_standard_ids());
    return found;
  }();
  return entries;
}

const std::vector<CatalogEntry>& builtin_skills() {
  static const std::vector<CatalogEntry> entries = [] {
    auto found = entries_between(k_skills_prefix, k_skills_suffix);
    order_as(found, suite::recommended_v1_skill_ids());
    return found;
  }();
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
