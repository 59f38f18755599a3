#pragma once

// A throw-away repository folder for tests that touch files, and a guard that
// sets the process's file-creation mask for one test.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace quillstead::fixtures {

class TempRepo {
public:
  TempRepo() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillstead-unit-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::abort();
    }
    m_root = pattern;
  }
  ~TempRepo() {
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }
  TempRepo(const TempRepo&) = delete;
  TempRepo& operator=(const TempRepo&) = delete;

  const std::filesystem::path& root() const { return m_root; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const {
    return m_root / relative;
  }

  // Writes the bytes, creating parent folders.
  void write(const std::filesystem::path& relative, const std::string& content) const {
    std::filesystem::create_directories((m_root / relative).parent_path());
    std::ofstream(m_root / relative, std::ios::binary) << content;
  }

  // The file's bytes, or "<missing>".
  std::string read(const std::filesystem::path& relative) const {
    std::ifstream in(m_root / relative, std::ios::binary);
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
    return std::filesystem::exists(std::filesystem::symlink_status(m_root / relative, ignored));
  }

  // Names directly inside the folder, sorted.
  std::vector<std::string> list(const std::filesystem::path& relative = {}) const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(m_root / relative, ignored)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

private:
  std::filesystem::path m_root;
};

class UmaskGuard {
public:
  explicit UmaskGuard(mode_t mask) : m_previous(::umask(mask)) {}
  ~UmaskGuard() { ::umask(m_previous); }
  UmaskGuard(const UmaskGuard&) = delete;
  UmaskGuard& operator=(const UmaskGuard&) = delete;

private:
  mode_t m_previous;
};

} // namespace quillstead::fixtures
