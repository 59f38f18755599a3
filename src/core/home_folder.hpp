#pragma once

// The user's home folder is no project: the agent tools read their user-wide
// settings there (~/.claude/settings.json, ~/.codex, ~/.gemini), so hooks and
// skills set up in it would reach every project of the user. The commands that
// set up a repository refuse it unless it is inside a git work tree.

#include "util/result.hpp"

#include <filesystem>
#include <string>

namespace quillstead {

// Fails, saying why, when `folder` is the home folder ($HOME, or the account's
// home when that is not set), compared as the same folder by device and inode,
// and `in_work_tree` is false.
Result<void> refuse_home_folder(const std::filesystem::path& folder, bool in_work_tree);

} // namespace quillstead
