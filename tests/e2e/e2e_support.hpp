#pragma once

// Runs the built quillstead binary in a throw-away directory and captures
// what it did: exit status, both streams, and the files it left behind.

#include "temp_dir.hpp"

#include <chrono>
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
  bool timed_out = false; // killed when RunOptions::timeout ran out
};

struct RunOptions {
  std::filesystem::path cwd;
  std::string stdin_text;
  std::map<std::string, std::string> env; // added to (or replacing in) the environment
  // Guards against hangs: the run is killed after this long. Zero waits for ever.
  std::chrono::milliseconds timeout{0};
  // The user (and group of the same number) the run switches to; needs root.
  std::optional<unsigned> run_as = std::nullopt;
  // Where the program's standard output goes: captured (RunResult::out), or
  // descriptor 1 closed, or /dev/full, where every write fails.
  enum class Stdout { captured, closed, full_device };
  Stdout stdout_to = Stdout::captured;
};

// Path of the binary under test, from the QUILLSTEAD environment variable.
std::filesystem::path quillstead_binary();

// True when every folder above the binary may be searched, and the binary run,
// by other users: what a run with RunOptions::run_as needs.
bool others_may_run_quillstead();

// Runs quillstead with the arguments (raw bytes, so invalid UTF-8 can be passed).
RunResult run_quillstead(const std::vector<std::string>& args, const RunOptions& options);

// The throw-away folder the tests run the program in.
using test_support::TempDir;

// Runs quillstead in the folder with no input and the environment as it is.
RunResult run_in(const TempDir& dir, const std::vector<std::string>& args);

// Like run_quillstead, but options.cwd (which must be empty) is removed once the
// child has entered it, so the program starts without a current directory.
RunResult run_quillstead_in_removed_dir(const std::vector<std::string>& args,
                                        const RunOptions& options);

// Every entry under the root by relative path, with what would reveal a rewrite
// of a file: its content, inode and modification time. Directories map to "".
std::map<std::string, std::string> snapshot_tree(const std::filesystem::path& root);

// The file's bytes, or "" when it cannot be opened.
std::string read_file(const std::filesystem::path& path);

// Writes the bytes, creating parent folders.
void write_file(const std::filesystem::path& path, const std::string& content);

// A standard document with the id, title "T", the extra front matter lines
// (each ending in a newline) and the rule, "Rule of <id>." when none is given.
// Expects a run that exits 0 and prints nothing at all, as a hook with nothing
// to say does.
void expect_silence(const RunResult& result);

std::string standard_text(const std::string& id, const std::string& extra = "",
                          const std::string& rule = "");

} // namespace quillstead::e2e
