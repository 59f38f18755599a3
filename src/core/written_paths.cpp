/*
 * Maps a root-relative path to the role quillstead gives that place, or to nothing. It compares
 * the path with the configuration file, the standards folder and its example, then with each
 * adapter tool's hook file and skills folder. Below a skills folder, only a built-in skill's
 * folder or that folder's SKILL.md has a role. The first match is returned.
 */
#include "written_paths.hpp"

#include "adapter_kinds.hpp"
#include "config.hpp"
#include "init.hpp"
#include "suite.hpp"

#include <algorithm>

namespace quillstead {
namespace {

constexpr std::string_view k_skill_file_name = "SKILL.md";

bool is_builtin_skill(const std::filesystem::path& name) {
  return suite::is_builtin_skill(name.string());
}

// The role of a place below a skills folder: a built-in skill's folder or its file.
std::optional<std::string> role_in_skills_folder(const std::filesystem::path& below) {
  auto part = below.begin();
  if (part == below.end() || !is_builtin_skill(*part)) {
    return std::nullopt;
  }
  const std::string id = part->string();
  if (++part == below.end()) {
    return "skill folder " + id;
  }
  // Any other file in a skill folder, or a path going deeper than SKILL.md, has no role.
  if (*part == k_skill_file_name && ++part == below.end()) {
    return "skill file " + id;
  }
  return std::nullopt;
}

} // namespace

std::optional<std::string> written_role(const std::filesystem::path& relative) {
  if (relative == k_config_file_name) {
    return "configuration";
  }
  const std::filesystem::path standards(k_default_standards_folder);
  if (relative == standards) {
    return "standards folder";
  }
  if (relative == standards / k_example_file_name) {
    return "example standard";
  }
  for (const AdapterToolRow& tool : adapter_tools()) {
    if (relative == tool.hook_file) {
      return "hook file";
    }
    const std::filesystem::path skills(tool.skills_directory);
    if (relative == skills) {
      return "skills folder";
    }
    // The result starts with .. when `relative` is not below this skills folder, and is empty when
    // no relative form exists. Both cases move on to the next tool instead of returning.
    const std::filesystem::path below = relative.lexically_relative(skills);
    if (!below.empty() && *below.begin() != "..") {
      if (auto role = role_in_skills_folder(below)) {
        return role;
      }
    }
  }
  return std::nullopt;
}

} // namespace quillstead
