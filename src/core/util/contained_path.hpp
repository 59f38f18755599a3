#pragma once

// Where a path below a directory really leads, for writers that must stay below
// it: every symbolic link on the way is followed, and one that leads out of the
// directory, or to nothing, is reported instead. Knows nothing of quillstead.

#include "result.hpp"

#include <filesystem>

namespace quillstead::file_io {

struct ContainedPathError {
  enum class Reason {
    leads_outside, // `link` resolves to `target`, outside the directory
    dangling,      // `link` names `target`, which does not exist
    system,        // `error_number` from the operating system
  };
  Reason reason = Reason::system;
  std::filesystem::path link;   // relative to the directory; for ENOTDIR, the non-directory
  std::filesystem::path target; // the resolved place, or the link's own text when dangling
  int error_number = 0;
};

// The real path of `directory`/`relative` with every link on the way resolved.
// The part that does not exist yet is appended as it is, so the result names
// where a file would be created. Every component but the last must be, or lead
// to, a directory (ENOTDIR otherwise, with `link` naming the one that is not).
// `relative` holds plain names only.
Result<std::filesystem::path, ContainedPathError>
resolve_contained(const std::filesystem::path& directory, const std::filesystem::path& relative);

// True when `path` is `directory` or below it; both are real paths.
bool is_within(const std::filesystem::path& path, const std::filesystem::path& directory);

} // namespace quillstead::file_io
