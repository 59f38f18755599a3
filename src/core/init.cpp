#include "init.hpp"

#include "config.hpp"
#include "write_plan.hpp"

namespace quillstead {
namespace {

constexpr std::string_view k_standards_directory = k_default_standards_folder;

// Plans the text only when nothing at all exists at the path, so a user's
// file, or even a directory of that name, is never touched.
bool create_if_missing(WritePlan& plan, const std::filesystem::path& relative,
                       std::string_view text) {
  if (plan.exists(relative)) {
    return false;
  }
  plan.write(relative, std::string(text));
  return true;
}

} // namespace

InitReport plan_init(WritePlan& plan) {
  InitReport report;
  report.config_created = create_if_missing(plan, k_config_file_name, k_default_config_text);
  const std::filesystem::path directory(k_standards_directory);
  plan.create_directories(directory);
  report.example_created =
      create_if_missing(plan, directory / k_example_file_name, k_example_standard_text);
  return report;
}

Result<InitReport> run_init(const std::filesystem::path& root) {
  TRY_ASSIGN(const file_io::LockFile lock, lock_repository(root));
  WritePlan plan(root);
  const InitReport report = plan_init(plan);
  TRY(plan.commit());
  return report;
}

} // namespace quillstead
