/*
 * Walks the folder below the root at any depth, keeps each entry that is not a directory as a
 * root-relative "/"-separated path, and returns them sorted.
 */
#include "folder_files.hpp"

#include <algorithm>
#include <system_error>

namespace quillstead::diagnostics {

std::vector<std::string> folder_files(const std::filesystem::path& root, std::string_view folder) {
  std::vector<std::string> files;
  std::error_code error;
  // With the error_code forms, an absent folder or a failed step sets `error` instead of throwing,
  // and the loop condition then stops the walk.
  std::filesystem::recursive_directory_iterator entry(root / folder, error);
  for (const std::filesystem::recursive_directory_iterator end; !error && entry != end;
       entry.increment(error)) {
    const std::filesystem::path& path = entry->path();
    if (path.filename().string().starts_with('.')) {
      // For a hidden folder this also skips everything inside it; for a hidden file it changes
      // nothing.
      entry.disable_recursion_pending();
      continue;
    }
    if (!entry->is_directory(error)) {
      files.push_back(path.lexically_relative(root).generic_string());
    }
    // is_directory returns false when it fails, so that entry is still listed; clearing the error
    // keeps the failure from ending the walk.
    error.clear();
  }
  std::sort(files.begin(), files.end());
  return files;
}

} // namespace quillstead::diagnostics
