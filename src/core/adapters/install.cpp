/*
 * Sets up an agent tool's adapter in a repository. plan_adapter stages all the writes in a
 * WritePlan, in order: the init files, the adapter's record in the config, the hook wiring in the
 * tool's hook file, and the skills. enable_adapter locks the repository and commits that plan.
 */
#include "adapters/install.hpp"

#include "adapter_kinds.hpp"
#include "adapters/install_config.hpp"
#include "adapters/install_hooks.hpp"
#include "adapters/install_skills.hpp"
#include "check.hpp"
#include "init.hpp"
#include "write_plan.hpp"

namespace quillstead::adapters {

Result<InstallReport, InstallError> plan_adapter(WritePlan& plan, std::string_view tool_name) {
  const AdapterToolRow* tool = find_adapter_tool(tool_name);
  if (tool == nullptr) {
    return fail(InstallError{"unknown adapter tool: " + std::string(tool_name)});
  }
  // The init files are staged before the later steps, which build on them.
  plan_init(plan);
  InstallReport report;
  report.hook_config_path = plan.root() / tool->hook_file;

  // Each step returns at its first failure, so enable_adapter never commits a plan that failed
  // partway.
  auto recorded = record_adapter(plan, tool->name);
  if (!recorded) {
    return fail(std::move(recorded).error());
  }
  report.config_updated = *recorded;

  auto wired = wire_hooks(plan, *tool);
  if (!wired) {
    return fail(std::move(wired).error());
  }
  report.hooks_updated = *wired;

  auto installed = plan_skills(plan, tool->skills_directory);
  if (!installed) {
    return fail(std::move(installed).error());
  }
  report.skills_installed = std::move(*installed);
  return report;
}

Result<InstallReport, InstallError> enable_adapter(const std::filesystem::path& root,
                                                   std::string_view tool_name) {
  // The name is checked before taking the lock, so an unknown tool fails without locking the
  // repository.
  if (find_adapter_tool(tool_name) == nullptr) {
    return fail(InstallError{"unknown adapter tool: " + std::string(tool_name)});
  }
  auto lock = lock_repository(root);
  if (!lock) {
    return fail(InstallError{lock.error().message});
  }
  WritePlan plan(root);
  auto report = plan_adapter(plan, tool_name);
  if (!report) {
    return report;
  }
  // Nothing is written to disk until every step has planned successfully.
  if (auto written = plan.commit(); !written) {
    return fail(InstallError{written.error().message});
  }
  return report;
}

} // namespace quillstead::adapters
