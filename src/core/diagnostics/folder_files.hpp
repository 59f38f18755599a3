#pragma once

// The files in a folder of the repository, for the warning about a default
// standards folder that holds files but no standard the default pattern reads.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillstead::diagnostics {

// The files at any depth below `folder` (relative to `root`), as paths
// relative to the root, "/"-separated, in ascending byte order. Hidden files
// and folders (a name starting with ".", such as `.gitkeep`) are left out,
// and links to folders are not followed. Nothing when the folder is absent;
// only what could be listed when a folder below it cannot be.
std::vector<std::string> folder_files(const std::filesystem::path& root, std::string_view folder);

} // namespace quillstead::diagnostics
