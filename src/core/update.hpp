#pragma once

// Bringing a repository set up by an earlier version in line with this one:
// outdated suite pins and the installation of every enabled adapter.

#include "suite_changes.hpp"
#include "util/result.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace quillstead {

// The current pin for each outdated configured pin, and the adapters installed again.
struct UpdateReport {
  std::vector<std::string> suites_updated;    // configured order, duplicates kept
  std::vector<std::string> adapters_resynced; // ascending byte order
  std::vector<SuiteChanges> changes;          // one per moved pin, configured order, each once
  // The settings that `init` writes, which the newest suite is written and
  // measured for, as "key: value", when pins move and the file sets them otherwise.
  std::vector<std::string> settings_not_set;
};

struct UpdateOptions {
  bool dry_run = false; // report what would change and write nothing
};

// For each pin that names a built-in suite at a lower version, that suite's
// current pin, in the order of `pins`.
std::vector<std::string> updated_suites(const std::vector<std::string>& pins);

// Without quillstead.yaml, an empty report and nothing touched. Otherwise replaces
// outdated pins in quillstead.yaml (dropping those that would repeat the current
// pin) and plans the adapter installation for every enabled adapter, then writes
// it all once every check has passed, under the repository lock. Any pin that is
// then not a built-in suite fails as `check` fails; a repository that loads
// today but would not load with the moved pins (a standard of its own with an
// id the newer suite brings) fails with the reason and keeps its pins.
Result<UpdateReport> update_repository(const std::filesystem::path& root,
                                       UpdateOptions options = {});

} // namespace quillstead
