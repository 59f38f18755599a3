#pragma once

// Wiring an agent tool to quillstead: the adapter recorded as enabled in
// quillstead.yaml (install_config), hook entries in the tool's own hook
// configuration (install_hooks) and the suites' skills in the tool's skills
// folder (install_skills), planned together and written at once.

#include "util/result.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillstead {
class WritePlan;
}

namespace quillstead::adapters {

// What one installation changed. A repeated run reports two false flags and no skills.
struct InstallReport {
  std::filesystem::path hook_config_path;    // root joined with the tool's hook file
  std::vector<std::string> skills_installed; // registered names, in installation order
  bool config_updated = false;
  bool hooks_updated = false;
};

// Displayed as its message alone: this module's texts, or the unchanged text of
// the operating system, the JSON or YAML reader, init or configuration loading.
struct InstallError {
  std::string message;
};

// Adds to the plan what enabling the tool writes: the scaffold, the tool recorded
// in quillstead.yaml, its hook entries and the configured suites' skills, each
// file only when it differs. Fails at the first problem, an unknown suite pin
// included, with nothing written.
Result<InstallReport, InstallError> plan_adapter(WritePlan& plan, std::string_view tool_name);

// Plans the installation under the repository lock and writes it when every
// check has passed: a failure leaves every file as it was, but for a write that
// the system itself refuses part way.
Result<InstallReport, InstallError> enable_adapter(const std::filesystem::path& root,
                                                   std::string_view tool_name);

} // namespace quillstead::adapters
