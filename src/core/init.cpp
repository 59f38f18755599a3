#include "init.hpp"

#include "config.hpp"
#include "util/file_io.hpp"

namespace quillstead {
namespace {

constexpr std::string_view k_standards_directory = "docs/quillstead";
constexpr std::string_view k_example_file_name = "example.md";

// Writes the text only when nothing at all exists at the path, so a user's
// file, or even a directory of that name, is never touched.
Result<bool, InitError> create_if_missing(const std::filesystem::path& path,
                                          std::string_view text) {
  if (file_io::exists(path)) {
    return false;
  }
  auto written = file_io::write_file_atomically(path, text);
  if (!written) {
    return fail(InitError{written.error().message});
  }
  return true;
}

} // namespace

Result<InitReport, InitError> run_init(const std::filesystem::path& root) {
  InitReport report;
  auto config = create_if_missing(root / k_config_file_name, k_default_config_text);
  if (!config) {
    return fail(std::move(config).error());
  }
  report.config_created = *config;

  const std::filesystem::path directory = root / k_standards_directory;
  auto created = file_io::create_directories(directory);
  if (!created) {
    return fail(InitError{created.error().message});
  }

  auto example = create_if_missing(directory / k_example_file_name, k_example_standard_text);
  if (!example) {
    return fail(std::move(example).error());
  }
  report.example_created = *example;
  return report;
}

} // namespace quillstead
