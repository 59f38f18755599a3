#pragma once

// Where a path below a directory really leads, for writers that must stay below
// it: every symbolic link on the way is followed, and one that leads out of the
// directory, or to nothing, or that the caller does not accept, is reported
// instead. Knows nothing of quillstead.

#include "result.hpp"

#include <filesystem>
#include <functional>

namespace quillstead::file_io {

struct ContainedPathError {
  enum class Reason {
    leads_outside, // `link` resolves to `target`, outside the directory
    dangling,      // `link` names `target`, which does not exist
    refused,       // `link` resolves to `target` inside the directory, and the caller said no
    system,        // `error_number` from the operating system
  };
  Reason reason = Reason::system;
  std::filesystem::path link; // relative to the directory; for ENOTDIR, the non-directory
  // The resolved place (relative to the directory when refused), or the link's
  // own text when dangling.
  std::filesystem::path target;
  int error_number = 0;
};

// Whether to follow the link at `link` to the real place `target` inside the
// directory, both relative to it ("." for the directory itself).
using LinkFilter =
    std::function<bool(const std::filesystem::path& link, const std::filesystem::path& target)>;

// The real path of `directory`/`relative` with every link on the way resolved.
// The part that does not exist yet is appended as it is, so the result names
// where a file would be created. Every component but the last must be, or lead
// to, a directory (ENOTDIR otherwise, with `link` naming the one that is not).
// `relative` holds plain names only. Each link that stays inside is followed
// only when `follow` accepts it (every one when `follow` is empty).
Result<std::filesystem::path, ContainedPathError>
resolve_contained(const std::filesystem::path& directory, const std::filesystem::path& relative,
                  const LinkFilter& follow = {});

// realpath(3): the path with every link resolved, or the errno when any part
// is missing or cannot be looked at.
Result<std::filesystem::path, int> real_path(const std::filesystem::path& path);

// True when `path` is `directory` or below it; both are real paths.
bool is_within(const std::filesystem::path& path, const std::filesystem::path& directory);

} // namespace quillstead::file_io
