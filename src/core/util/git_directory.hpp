#pragma once

// Where a work tree keeps its git data: the `.git` folder at its top, or the
// folder that a `.git` file there names ("gitdir: <path>", as linked work
// trees and submodules have). Knows nothing of quillstead.

#include <filesystem>
#include <vector>

namespace quillstead::file_io {

// The real path of `root`/.git (links followed) when it exists and, when it is
// a file, of the folder its "gitdir: " line names, read relative to `root`
// unless absolute; a named folder that does not exist is given as its lexically
// normal path. Empty when `root` holds no `.git`.
std::vector<std::filesystem::path> git_directories(const std::filesystem::path& root);

} // namespace quillstead::file_io
