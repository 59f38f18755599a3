#pragma once

// A chain of folders below a throw-away folder, deep enough that its absolute
// path is longer than PATH_MAX, so that every path into it fails with
// ENAMETOOLONG. It is made and removed one level at a time through open
// folders, as nothing else can reach it.

#include "temp_dir.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quillstead::test_support {

class LongPathDir {
public:
  static constexpr int k_levels = 24;

  LongPathDir() : m_top_fd(::open(m_top.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    const std::string level_name(200, 'd');
    m_deep_path = m_top.path();
    int folder = ::dup(m_top_fd);
    for (int level = 0; level < k_levels; ++level) {
      ::mkdirat(folder, level_name.c_str(), 0755);
      const int next = ::openat(folder, level_name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(folder);
      if (next < 0) {
        throw std::runtime_error("cannot make the deep folder");
      }
      folder = next;
      m_deep_path /= level_name;
    }
    m_deep_fd = folder;
  }

  ~LongPathDir() {
    ::close(m_deep_fd);
    remove_contents(m_top_fd);
    ::close(m_top_fd);
  }

  LongPathDir(const LongPathDir&) = delete;
  LongPathDir& operator=(const LongPathDir&) = delete;

  // The folder the chain hangs from, reachable by its path.
  const TempDir& top() const { return m_top; }
  // The deepest folder's path, longer than PATH_MAX.
  const std::filesystem::path& deep_path() const { return m_deep_path; }

  // Writes a file below the deepest folder, making the folders on the way.
  void write(const std::filesystem::path& relative, const std::string& content) const {
    int folder = ::dup(m_deep_fd);
    for (const std::filesystem::path& name : relative.parent_path()) {
      ::mkdirat(folder, name.c_str(), 0755);
      const int next = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(folder);
      folder = next;
    }
    const int file =
        ::openat(folder, relative.filename().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ::close(folder);
    if (file < 0 ||
        ::write(file, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
      throw std::runtime_error("cannot write " + relative.string());
    }
    ::close(file);
  }

  // Makes a folder directly in the deepest folder.
  void make_folder(const std::string& name) const { ::mkdirat(m_deep_fd, name.c_str(), 0755); }

  // True when anything is at the name in the deepest folder.
  bool has(const std::string& name) const {
    struct stat info {};
    return ::fstatat(m_deep_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
  }

private:
  // Removes everything inside the folder open as `folder`.
  static void remove_contents(int folder) {
    DIR* listing = ::fdopendir(::dup(folder));
    if (listing == nullptr) {
      return;
    }
    std::vector<std::pair<std::string, bool>> entries;
    while (const dirent* entry = ::readdir(listing)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") {
        entries.emplace_back(name, entry->d_type == DT_DIR);
      }
    }
    ::closedir(listing);
    for (const auto& [name, is_folder] : entries) {
      if (is_folder) {
        const int inner = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (inner >= 0) {
          remove_contents(inner);
          ::close(inner);
        }
      }
      ::unlinkat(folder, name.c_str(), is_folder ? AT_REMOVEDIR : 0);
    }
  }

  TempDir m_top;
  int m_top_fd;
  int m_deep_fd = -1;
  std::filesystem::path m_deep_path;
};

} // namespace quillstead::test_support
