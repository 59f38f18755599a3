#pragma once

// Loading a repository as `check --all` does: everything that can be loaded
// is loaded, and every problem is reported at its place instead of the first
// one alone. quillstead.yaml, each suite pin, each standards pattern and each
// document are read on their own, so one broken document does not hide the
// next; the graph's problems are then found over the standards that loaded.

#include "diagnostic.hpp"

#include <cstddef>
#include <filesystem>
#include <vector>

namespace quillstead::diagnostics {

struct CheckAllReport {
  std::size_t standard_count = 0;      // the standards that loaded: suites, then documents
  std::vector<Diagnostic> diagnostics; // the errors in load order, then the warnings
};

// The errors in the order they are met: quillstead.yaml, the suite pins, each
// pattern with its documents in walk order, then the graph's problems. A
// quillstead.yaml that cannot be read or parsed ends the load there, since it
// decides what else to load. The messages are those the first-problem load
// gives; a repeated id also names both places it comes from, and a cycle its
// ids in order.
CheckAllReport check_all(const std::filesystem::path& root);

} // namespace quillstead::diagnostics
