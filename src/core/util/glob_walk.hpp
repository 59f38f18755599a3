#pragma once

// Finding the files that a glob pattern names under a root directory, in a
// fixed depth-first order with each directory's entries sorted by name.
// Knows nothing of quillstead.

#include "glob.hpp"
#include "result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillstead::glob {

// A failed walk step, holding the complete message text.
struct WalkError {
  std::string message;
};

// The paths that match one pattern, produced one at a time.
class GlobWalk {
public:
  GlobWalk(GlobWalk&&) noexcept;
  GlobWalk& operator=(GlobWalk&&) noexcept;
  ~GlobWalk();

  // The next matching path, or an error for a directory that could not be read
  // (the walk goes on after it), or nothing once the walk is over.
  std::optional<Result<std::filesystem::path, WalkError>> next();

private:
  struct Candidate;
  friend Result<GlobWalk, WalkError> start_walk(const std::filesystem::path& root,
                                                std::string_view pattern);
  GlobWalk();

  void fill(std::size_t component, const Candidate& parent);
  void add(std::size_t component, Candidate&& found);
  void descend(std::size_t component, Candidate&& directory);
  void fill_literal(std::size_t component, const Candidate& parent);
  void fill_listing(std::size_t component, const Candidate& parent);
  bool accepts_final(const Candidate& candidate) const;

  std::vector<Pattern> m_components;
  std::vector<Candidate> m_pending; // a stack: the back is the next to look at
  bool m_directories_only = false;
};

// Starts a walk for a pattern relative to the root (an absolute pattern ignores
// the root). The root's own characters are taken literally. Fails with
// "Pattern syntax error near position {}: {}", the position counting characters
// of the root and the pattern joined with "/".
Result<GlobWalk, WalkError> start_walk(const std::filesystem::path& root, std::string_view pattern);

} // namespace quillstead::glob
