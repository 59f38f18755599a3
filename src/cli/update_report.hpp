#pragma once

// The lines `update` prints for each pin it moves (or, with --dry-run, would move).

#include "suite_changes.hpp"

#include <string>

namespace quillstead::cli {

// A heading naming both pins, then one line per kind of change that has any
// ("  standards added (2): a, b"), each line ending in a newline.
std::string describe_changes(const SuiteChanges& changes);

// A closing note naming the settings `init` writes that the file sets
// otherwise; empty when there are none.
std::string describe_settings_not_set(const std::vector<std::string>& settings);

} // namespace quillstead::cli
