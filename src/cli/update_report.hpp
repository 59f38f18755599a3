#pragma once

// The lines `update` prints for each pin it moves (or, with --dry-run, would move).

#include "suite_changes.hpp"

#include <string>

namespace quillstead::cli {

// A heading naming both pins, then one line per kind of change that has any
// ("  standards added (2): a, b"), each line ending in a newline.
std::string describe_changes(const SuiteChanges& changes);

} // namespace quillstead::cli
