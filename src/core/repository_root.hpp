#pragma once

// Which folder a command works on when it is started somewhere inside a
// repository: every command but `init` asks here, so that the hook, `check`
// and `adapters enable` all agree on one root.

#include "util/result.hpp"

#include <filesystem>
#include <string>

namespace quillstead {

struct RepositoryRoot {
  std::filesystem::path folder;
  bool in_work_tree = false; // a `.git` was met on the way up
};

// The root for a command started in `start` (an absolute path without links,
// as the current directory is): the nearest folder from `start` upwards that
// holds quillstead.yaml, searching no higher than the top of the git work tree
// (the nearest folder holding `.git`); the top itself when no folder on the
// way holds the configuration; `start` itself when it is in no work tree.
// Fails when a folder on the way cannot be examined, and when the `.git` met
// or the root's quillstead.yaml belongs to a user the run does not trust.
Result<RepositoryRoot> find_repository_root(const std::filesystem::path& start);

// find_repository_root of the process's current directory, searched through
// open folders so that a path longer than PATH_MAX does not matter; "." is the
// start when the path cannot be determined (for example because it was
// removed).
Result<RepositoryRoot> current_repository_root();

} // namespace quillstead
