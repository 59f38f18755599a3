#pragma once

// The files a command means to write in a repository, gathered first and
// written together, so that every check of the command comes before its first
// write. Reads through the plan see the planned text, so one step builds on the
// last. Nothing is written outside the repository root or inside its git
// directory, and a symbolic link on the way is followed only to another place
// of the same role (written_paths.hpp): any other link stops the whole plan
// before anything is written.

#include "util/file_lock.hpp"
#include "util/result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillstead {

class WritePlan {
public:
  explicit WritePlan(std::filesystem::path root);

  const std::filesystem::path& root() const { return m_root; }

  // True when the plan writes the file or the file system gives metadata for
  // it (links followed).
  bool exists(const std::filesystem::path& relative) const;

  // The planned text, else the file's own text as file_io reads it.
  Result<std::string> read(const std::filesystem::path& relative) const;

  // Plans the file's new text, its parent folders created as needed. A second
  // write of one file replaces the first, which keeps its place in the order.
  void write(const std::filesystem::path& relative, std::string text);

  // Plans a folder and its missing parents.
  void create_directories(const std::filesystem::path& relative);

  // Fails as commit() would when the path leads out of the root, to nothing,
  // into the git directory or through a link that is not followed, so that a
  // caller can refuse before it reads what is there.
  Result<void> check_target(const std::filesystem::path& relative) const;

  // Checks where every planned path leads, then writes in plan order. Stops at
  // the first failed write; what was written before it stays.
  Result<void> commit() const;

private:
  struct Step {
    std::filesystem::path relative;
    std::optional<std::string> text; // nothing for a folder
  };
  static std::filesystem::path folder_of(const Step& step);
  Step* find(const std::filesystem::path& relative);
  const Step* find(const std::filesystem::path& relative) const;

  std::filesystem::path m_root;
  std::vector<Step> m_steps;
};

// The commands that change a repository's files take turns: each holds this lock
// from its first read to its last write, so none of them loses another's
// change. The lock is the file .quillstead.lock in the root, which exists only
// while a command holds it and which only the root's writers can open, so a
// user who may only read the repository cannot hold its writers up. Waits ten
// seconds for a command that holds it, then fails naming the holder; fails too
// when something else is in the lock file's place.
Result<file_io::LockFile> lock_repository(const std::filesystem::path& root);

} // namespace quillstead
