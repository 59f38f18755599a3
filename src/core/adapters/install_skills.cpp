/*
 * Builds each configured suite's skills as SKILL.md files under the given folder, from the
 * configuration as the plan holds it rather than as it is on disk. planned_config parses that text
 * and checks the suite pins, and plan_skills then renders each skill and plans a write only where
 * the existing text differs.
 */
#include "adapters/install_skills.hpp"

#include "check.hpp"
#include "config.hpp"
#include "write_plan.hpp"

#include <filesystem>

namespace quillstead::adapters {
namespace {

// The front matter holds the name and description between "---" lines, then a blank line and the
// body, ending in a newline.
std::string skill_file_text(const Skill& skill) {
  return "---\nname: " + skill.name + "\ndescription: " + skill.description + "\n---\n\n" +
         skill.body + "\n";
}

// The configuration as the plan leaves it, with every suite pin known.
Result<Config, InstallError> planned_config(const WritePlan& plan) {
  auto text = plan.read(k_config_file_name);
  if (!text) {
    return fail(InstallError{text.error().message});
  }
  auto config = parse_config(*text);
  if (!config) {
    return fail(InstallError{invalid_configuration_message(config.error())});
  }
  // An unknown suite pin fails here, before any skill is loaded.
  if (auto pins = check_suite_pins(*config); !pins) {
    return fail(InstallError{pins.error().message});
  }
  return std::move(*config);
}

} // namespace

Result<std::vector<std::string>, InstallError> plan_skills(WritePlan& plan,
                                                           std::string_view skills_directory) {
  auto config = planned_config(plan);
  if (!config) {
    return fail(std::move(config).error());
  }
  std::vector<std::string> installed;
  for (const Skill& skill : load_suite_skills(*config)) {
    const std::filesystem::path path =
        std::filesystem::path(skills_directory) / skill.id / "SKILL.md";
    std::string content = skill_file_text(skill);
    auto existing = plan.read(path);
    // A failed read, such as for a missing file, counts as differing, so the file is written.
    if (existing && *existing == content) {
      continue;
    }
    plan.write(path, std::move(content));
    // The id is recorded only for files actually planned, so an unchanged run returns an empty
    // list.
    installed.push_back(skill.id);
  }
  return installed;
}

} // namespace quillstead::adapters
