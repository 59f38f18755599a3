/*
 * Launches the binary named by QUILLSTEAD as a child process with piped stdin, stdout and stderr,
 * and gathers its exit status and both outputs into a RunResult. run builds argv and an
 * environment merged with the caller's overrides, then forks. The child wires its descriptors,
 * optionally drops to another user, enters (and optionally removes) its folder, and execs. The
 * parent passes the pipe ends to exchange, which polls to feed input and drain output until a
 * deadline, then reaps the child. The other helpers read and write files, build standard documents
 * and snapshot a tree so tests can detect rewrites.
 */
#include "e2e_support.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quillstead::e2e {
namespace {

// Copies each inherited NAME=value entry whose name is not overridden, then appends the overrides,
// so every overridden name appears once, with its new value. For example, PATH=/bin plus {TMPDIR:
// /t} gives PATH=/bin and TMPDIR=/t.
std::vector<std::string> merged_environment(const std::map<std::string, std::string>& extra) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    // An entry without '=' uses its whole text as the name, because find returns npos.
    const std::string name = text.substr(0, text.find('='));
    if (extra.find(name) == extra.end()) {
      entries.push_back(text);
    }
  }
  for (const auto& [name, value] : extra) {
    entries.push_back(name + "=" + value);
  }
  return entries;
}

// Gives execve its null-terminated pointer array. The pointers point into the strings, so the
// strings vector must stay alive and unchanged until the exec, which is why run keeps both vectors
// in scope.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& text : strings) {
    result.push_back(text.data());
  }
  result.push_back(nullptr);
  return result;
}

using Clock = std::chrono::steady_clock;
// A sentinel that poll_timeout turns into -1, poll's wait-forever value.
constexpr Clock::time_point k_no_deadline = Clock::time_point::max();

// Milliseconds left until the deadline, for poll; -1 (no limit) without one.
int poll_timeout(Clock::time_point deadline) {
  if (deadline == k_no_deadline) {
    return -1;
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // A deadline already past gives 0, so poll returns at once and exchange treats that as a
  // timeout.
  return static_cast<int>(std::max<long long>(0, left.count()));
}

// Feeds stdin and drains both output pipes without risking a deadlock. A child
// still running at the deadline is killed; its pipes then close.
void exchange(int in_fd, int out_fd, int err_fd, const std::string& input, pid_t child,
              std::chrono::milliseconds timeout, RunResult& result) {
  // A timeout of zero or less means there is no deadline.
  Clock::time_point deadline = timeout.count() > 0 ? Clock::now() + timeout : k_no_deadline;
  std::size_t written = 0;
  // With nothing to send, stdin is closed at once so the child sees end of input.
  if (input.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  // Runs until both output pipes reach end of file. Stdin may still be open then, and the check
  // after the loop closes it.
  while (out_fd >= 0 || err_fd >= 0) {
    // poll skips entries with a negative descriptor, so a pipe drops out once its variable is set
    // to -1.
    pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {in_fd, POLLOUT, 0}};
    const int ready = poll(fds, 3, poll_timeout(deadline));
    if (ready < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    // poll returned 0, so the deadline has passed. The child is killed and the deadline cleared,
    // and the loop keeps draining until the dead child's pipes close.
    if (ready == 0) {
      kill(child, SIGKILL);
      result.timed_out = true;
      deadline = k_no_deadline;
      if (in_fd >= 0) {
        close(in_fd);
        in_fd = -1;
      }
      continue;
    }
    char buffer[65536];
    for (int k = 0; k < 2; ++k) {
      // POLLHUP and POLLERR also lead to a read, so a closed writer shows up as a read of 0 or
      // less, and its descriptor is closed.
      if (fds[k].fd >= 0 && (fds[k].revents & (POLLIN | POLLHUP | POLLERR))) {
        const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
        if (n <= 0) {
          close(fds[k].fd);
          (k == 0 ? out_fd : err_fd) = -1;
        } else {
          (k == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
        }
      }
    }
    if (in_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      // Writes what the pipe accepts; after a partial write the rest goes out on a later round.
      const ssize_t n = write(in_fd, input.data() + written, input.size() - written);
      if (n <= 0) {
        // A failed write, for example once the child has closed its stdin, gives up the rest of
        // the input.
        written = input.size();
      } else {
        written += static_cast<std::size_t>(n);
      }
      if (written == input.size()) {
        close(in_fd);
        in_fd = -1;
      }
    }
  }
  if (in_fd >= 0) {
    close(in_fd);
  }
}

// Runs the binary; with remove_cwd the child removes its new working directory
// first, leaving the program without one.
RunResult run(const std::vector<std::string>& args, const RunOptions& options, bool remove_cwd) {
  std::vector<std::string> argv_strings{quillstead_binary().string()};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<std::string> env_strings = merged_environment(options.env);
  std::vector<char*> argv = pointers(argv_strings);
  std::vector<char*> envp = pointers(env_strings);

  // Close-on-exec, so that runs started from several threads at once do not
  // inherit each other's pipes (and wait on each other for end of input).
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 ||
      pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // A folder whose path is longer than PATH_MAX is entered one name at a time.
  std::vector<std::string> cwd_steps;
  // A path shorter than PATH_MAX is entered with one chdir. A longer one is split into its
  // components and each is entered in turn, starting with the root for an absolute path.
  if (options.cwd.native().size() < PATH_MAX) {
    cwd_steps.push_back(options.cwd.native());
  } else {
    for (const std::filesystem::path& step : options.cwd) {
      cwd_steps.push_back(step.native());
    }
  }
  // With SIGPIPE ignored, writing to a child that stopped reading returns an error instead of
  // killing the test process.
  signal(SIGPIPE, SIG_IGN);
  const pid_t child = fork();
  if (child == 0) {
    // dup2 copies do not keep O_CLOEXEC, so descriptors 0, 1 and 2 survive execve while the
    // originals are closed.
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
      close(fd);
    }
    if (options.stdout_to == RunOptions::Stdout::closed) {
      close(1);
    } else if (options.stdout_to == RunOptions::Stdout::full_device) {
      const int full = open("/dev/full", O_WRONLY);
      if (full < 0 || dup2(full, 1) < 0) {
        // Each setup step fails with its own code: 124 for /dev/full, 125 for dropping privileges,
        // 126 for rmdir, and 127 for chdir or exec. The status therefore shows which step failed.
        _exit(124);
      }
      close(full);
    }
    // Supplementary groups are cleared and setgid runs before setuid, because after leaving root
    // the group could no longer be changed.
    if (options.run_as && (setgroups(0, nullptr) != 0 || setgid(*options.run_as) != 0 ||
                           setuid(*options.run_as) != 0)) {
      _exit(125);
    }
    for (const std::string& step : cwd_steps) {
      if (!step.empty() && chdir(step.c_str()) != 0) {
        _exit(127);
      }
    }
    // rmdir runs after chdir, so the program starts in a folder that no longer exists. It fails
    // unless the folder is empty.
    if (remove_cwd && rmdir(options.cwd.c_str()) != 0) {
      _exit(126);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // The parent closes the child's ends so that the output pipes reach end of file when the child
  // exits.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  RunResult result;
  exchange(in_pipe[1], out_pipe[0], err_pipe[0], options.stdin_text, child, options.timeout,
           result);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal, as after a timeout, reports -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

} // namespace

std::filesystem::path quillstead_binary() {
  const char* path = std::getenv("QUILLSTEAD");
  if (path == nullptr) {
    throw std::runtime_error("QUILLSTEAD is not set to the binary under test");
  }
  return path;
}

// Walks from the absolute binary path up to the root. It returns false at the first path that
// cannot be stat'ed or lacks the others-execute bit, and true once the root passes.
bool others_may_run_quillstead() {
  const std::filesystem::path absolute = std::filesystem::absolute(quillstead_binary());
  for (std::filesystem::path path = absolute;; path = path.parent_path()) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) {
      return false;
    }
    // The root is its own parent, which ends the walk.
    if (path == path.parent_path()) {
      return true;
    }
  }
}

RunResult run_quillstead(const std::vector<std::string>& args, const RunOptions& options) {
  return run(args, options, false);
}

RunResult run_in(const TempDir& dir, const std::vector<std::string>& args) {
  // Empty stdin text, no overrides and a zero timeout: the environment is inherited unchanged and
  // there is no deadline.
  return run_quillstead(args, RunOptions{dir.path(), "", {}});
}

RunResult run_quillstead_in_removed_dir(const std::vector<std::string>& args,
                                        const RunOptions& options) {
  return run(args, options, true);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_file(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

void expect_silence(const RunResult& result) {
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
}

std::string standard_text(const std::string& id, const std::string& extra,
                          const std::string& rule) {
  // For id "a" with no extra or rule, this gives "---\nid: a\ntitle: T\n---\n\n## Rule\n\nRule of
  // a.\n".
  return "---\nid: " + id + "\ntitle: T\n" + extra + "---\n\n## Rule\n\n" +
         (rule.empty() ? "Rule of " + id + "." : rule) + "\n";
}

std::map<std::string, std::string> snapshot_tree(const std::filesystem::path& root) {
  std::map<std::string, std::string> entries;
  // Errors go into ignored rather than being thrown, so entries that vanish or cannot be read do
  // not abort the walk.
  std::error_code ignored;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    const std::string relative = std::filesystem::relative(it->path(), root, ignored).string();
    struct stat info {};
    // Directories, and entries lstat cannot read, map to "". lstat reports a symbolic link's own
    // inode and time, not its target's.
    if (it->is_directory(ignored) || lstat(it->path().c_str(), &info) != 0) {
      entries[relative] = "";
      continue;
    }
    // Adding the inode and nanosecond mtime catches a file rewritten with identical bytes or
    // replaced by a new file.
    entries[relative] = read_file(it->path()) + "\ninode " + std::to_string(info.st_ino) +
                        " mtime " + std::to_string(info.st_mtim.tv_sec) + "." +
                        std::to_string(info.st_mtim.tv_nsec);
  }
  return entries;
}

} // namespace quillstead::e2e
