#pragma once

// Which folder a command works on when it is started somewhere inside a
// repository: every command but `init` asks here, so that the hook, `check`
// and `adapters enable` all agree on one root.

#include <filesystem>

namespace quillstead {

// The root for a command started in `start` (an absolute path): the nearest
// folder from `start` upwards that holds quillstead.yaml, searching no higher
// than the top of the git work tree (the nearest folder holding `.git`); the
// top itself when no folder on the way holds the configuration; `start` itself
// when it is in no work tree. Never fails: a folder that cannot be examined
// counts as holding nothing.
std::filesystem::path find_repository_root(const std::filesystem::path& start);

// find_repository_root of the process's current directory, or "." when that
// cannot be determined (for example because it was removed).
std::filesystem::path current_repository_root();

} // namespace quillstead
