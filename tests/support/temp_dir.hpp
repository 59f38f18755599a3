#pragma once

// A throw-away folder for tests that touch files, shared by the unit and the
// end-to-end tests: made fresh under the system temporary directory, removed
// with everything in it at the end.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace quillstead::test_support {

class TempDir {
public:
  // The path is canonical, so it compares equal to the paths a program prints
  // even where the temporary directory is reached through a link.
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillstead-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp failed");
    }
    m_path = std::filesystem::canonical(pattern);
  }

  ~TempDir() {
    std::error_code ignored;
    // Some tests take permissions away; give them back so everything can go.
    for (auto it = std::filesystem::recursive_directory_iterator(
             m_path, std::filesystem::directory_options::skip_permission_denied, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
      }
    }
    std::filesystem::remove_all(m_path, ignored);
  }

  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const {
    return m_path / relative;
  }

  // Writes the bytes, creating parent folders.
  void write(const std::filesystem::path& relative, const std::string& content) const {
    std::filesystem::create_directories((m_path / relative).parent_path());
    std::ofstream(m_path / relative, std::ios::binary) << content;
  }

  // The file's bytes, or "<missing>" when it cannot be opened, so that a
  // missing file never passes for an empty one.
  std::string read(const std::filesystem::path& relative) const {
    std::ifstream in(m_path / relative, std::ios::binary);
    if (!in) {
      return "<missing>";
    }
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }

  // True when anything, a dangling link included, is at the path.
  bool has(const std::filesystem::path& relative) const {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(m_path / relative, ignored));
  }

  // Names directly inside the folder, sorted.
  std::vector<std::string> list(const std::filesystem::path& relative = {}) const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(m_path / relative, ignored)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

private:
  std::filesystem::path m_path;
};

} // namespace quillstead::test_support
