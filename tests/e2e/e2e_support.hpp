#pragma once

// Runs the built quillstead binary in a throw-away directory and captures
// what it did: exit status, both streams, and the files it left behind.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillstead::e2e {

struct RunResult {
  int status = -1; // exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
};

struct RunOptions {
  std::filesystem::path cwd;
  std::string stdin_text;
  std::map<std::string, std::string> env; // added to (or replacing in) the environment
};

// Path of the binary under test, from the QUILLSTEAD environment variable.
std::filesystem::path quillstead_binary();

// Runs quillstead with the arguments (raw bytes, so invalid UTF-8 can be passed).
RunResult run_quillstead(const std::vector<std::string>& args, const RunOptions& options);

// A fresh directory under the system temporary directory, removed at the end.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const {
    return m_path / relative;
  }
  void write(const std::filesystem::path& relative, const std::string& content) const;
  std::string read(const std::filesystem::path& relative) const;

private:
  std::filesystem::path m_path;
};

} // namespace quillstead::e2e
