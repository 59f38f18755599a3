#pragma once

// Finding the files that a glob pattern names under a root directory, in a
// fixed depth-first order with each directory's entries sorted by name.
// Knows nothing of quillstead.

#include "glob.hpp"
#include "result.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillstead::glob {

// The paths that match one pattern, produced one at a time, each path once.
class GlobWalk {
public:
  GlobWalk(GlobWalk&&) noexcept;
  GlobWalk& operator=(GlobWalk&&) noexcept;
  ~GlobWalk();

  // The next matching path, or an error for a directory that could not be read
  // or a path whose kind the system could not tell, such as one longer than
  // PATH_MAX (the walk goes on after it), or nothing once the walk is over.
  std::optional<Result<std::filesystem::path>> next();

private:
  struct State; // the walk's position, kept in the source file
  friend Result<GlobWalk> start_walk(const std::filesystem::path& root, std::string_view pattern);
  explicit GlobWalk(std::unique_ptr<State> state);

  std::unique_ptr<State> m_state;
};

// Starts a walk for a pattern relative to the root (an absolute pattern ignores
// the root). The root's own characters are taken literally. Fails with
// "Pattern syntax error near position {}: {}", the position counting characters
// of the root and the pattern joined with "/".
Result<GlobWalk> start_walk(const std::filesystem::path& root, std::string_view pattern);

} // namespace quillstead::glob
