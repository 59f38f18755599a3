#pragma once

// Wiring an agent tool to quillstead: hook entries in the tool's own hook
// configuration, the suites' skills in the tool's skills folder, and the
// adapter recorded as enabled in quillstead.yaml.

#include "util/result.hpp"

#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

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

// Appends a group running `command` under hooks.<event_key> unless a handler with
// exactly that command is already there. True when it added one; fails when the
// document, "hooks" or the event's entry has the wrong JSON type.
Result<bool, InstallError> add_hook_entry(nlohmann::json& document, std::string_view event_key,
                                          std::string_view command);

// Scaffolds the repository, records the tool in quillstead.yaml, adds both hook
// entries and installs the configured suites' skills, writing only what differs.
// Fails at the first problem; files written by earlier steps stay.
Result<InstallReport, InstallError> enable_adapter(const std::filesystem::path& root,
                                                   std::string_view tool_name);

} // namespace quillstead::adapters
