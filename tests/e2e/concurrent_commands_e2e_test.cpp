// Commands that rewrite a repository's files, started together. Each holds the
// repository's lock from its first read to its last write, so when both report
// success, both changes are on disk.

#include "e2e_support.hpp"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using quillstead::e2e::run_quillstead;
using quillstead::e2e::RunOptions;
using quillstead::e2e::RunResult;
using quillstead::e2e::TempDir;

namespace {

namespace fs = std::filesystem;

constexpr int k_rounds = 20;
constexpr std::chrono::seconds k_run_timeout{60};

using Command = std::vector<std::string>;

// Runs both commands at the same moment.
std::pair<RunResult, RunResult> run_together(const TempDir& repo, const Command& first,
                                             const Command& second) {
  RunOptions options{repo.path(), "", {}};
  options.timeout = k_run_timeout;
  RunResult other_result;
  std::thread other([&] { other_result = run_quillstead(second, options); });
  RunResult result = run_quillstead(first, options);
  other.join();
  return {result, other_result};
}

void expect_success(const RunResult& result) {
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
}

bool holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

const Command k_enable_claude = {"adapters", "enable", "claude-code"};
const Command k_enable_codex = {"adapters", "enable", "codex"};

TEST(ConcurrentCommands, two_adapters_enabled_at_once_are_both_recorded) {
  for (int round = 0; round < k_rounds; ++round) {
    TempDir repo;
    repo.write("quillstead.yaml", "version: 1\nsuites: [recommended@1]\n");
    const auto [claude, codex] = run_together(repo, k_enable_claude, k_enable_codex);
    expect_success(claude);
    expect_success(codex);
    const std::string config = repo.read("quillstead.yaml");
    EXPECT_TRUE(holds(config, "claude-code: true") && holds(config, "codex: true")) << config;
  }
}

TEST(ConcurrentCommands, enable_does_not_write_back_a_pin_that_update_moved) {
  for (int round = 0; round < k_rounds; ++round) {
    TempDir repo;
    repo.write("quillstead.yaml",
               "version: 1\nsuites: [recommended@0]\nadapters: {claude-code: true}\n");
    const auto [update, enable] = run_together(repo, {"update"}, k_enable_codex);
    expect_success(update);
    // Before the update, enable refuses the outdated pin as `check` does; after
    // it, enable succeeds. Either way the moved pin stays moved.
    const std::string config = repo.read("quillstead.yaml");
    EXPECT_FALSE(holds(config, "recommended@0")) << config;
    if (enable.status == 0) {
      EXPECT_TRUE(holds(config, "codex: true")) << config;
    } else {
      EXPECT_EQ(enable.err, "quillstead adapters enable: unknown suite: recommended@0\n");
    }
  }
}

TEST(ConcurrentCommands, tools_sharing_one_hook_file_both_keep_their_entries) {
  for (int round = 0; round < k_rounds; ++round) {
    TempDir repo;
    repo.write("quillstead.yaml", "version: 1\nsuites: [recommended@1]\n");
    repo.write(".claude/settings.json", "{}\n");
    fs::create_directories(repo / ".codex");
    fs::create_symlink("../.claude/settings.json", repo / ".codex/hooks.json");
    const auto [claude, codex] = run_together(repo, k_enable_claude, k_enable_codex);
    expect_success(claude);
    expect_success(codex);
    const std::string hooks = repo.read(".claude/settings.json");
    EXPECT_TRUE(holds(hooks, "adapter-hook claude-code --event session-start") &&
                holds(hooks, "adapter-hook codex --event session-start"))
        << hooks;
  }
}

// ---- who may hold the repository's lock ----

// A process kept waiting at `pause` in another process, doing `hold` first;
// killed when it goes away.
class Holder {
public:
  template <typename Hold> explicit Holder(Hold hold) {
    int ready[2];
    if (::pipe(ready) != 0) {
      return;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
      ::close(ready[0]);
      const char byte = hold() ? 1 : 0;
      [[maybe_unused]] const auto written = ::write(ready[1], &byte, 1);
      ::pause();
      _exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    m_holds = m_pid > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 1;
    ::close(ready[0]);
  }
  ~Holder() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  bool holds() const { return m_holds; }
  pid_t pid() const { return m_pid; }

private:
  pid_t m_pid = -1;
  bool m_holds = false;
};

constexpr unsigned k_nobody = 65534;

// A user who may read the repository but not write it can take no lock its
// writers wait for: not the old one (the root folder's flock), and not the
// lock file, which only the root's writers can open, even one left behind.
TEST(RepositoryLock, a_reader_cannot_hold_the_writers_up) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to run a second user";
  }
  TempDir repo;
  repo.write("quillstead.yaml", "version: 1\nsuites: [recommended@1]\n");
  fs::permissions(repo.path(), fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
  const fs::path lock_file = repo / ".quillstead.lock";
  repo.write(".quillstead.lock", ""); // left by a command that was killed
  fs::permissions(lock_file, fs::perms::owner_read | fs::perms::owner_write);
  const Holder reader([&] {
    if (::setgid(k_nobody) != 0 || ::setuid(k_nobody) != 0) {
      return false;
    }
    const int folder = ::open(repo.path().c_str(), O_RDONLY | O_DIRECTORY);
    const bool folder_locked = folder >= 0 && ::flock(folder, LOCK_EX) == 0;
    // Neither for writing nor, for a read lock, for reading.
    const bool lock_file_opened =
        ::open(lock_file.c_str(), O_RDWR) >= 0 || ::open(lock_file.c_str(), O_RDONLY) >= 0;
    return folder_locked && !lock_file_opened;
  });
  ASSERT_TRUE(reader.holds());

  RunOptions options{repo.path(), "", {}};
  options.timeout = k_run_timeout;
  const auto started = std::chrono::steady_clock::now();
  expect_success(run_quillstead(k_enable_claude, options));
  expect_success(run_quillstead({"update"}, options));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_FALSE(fs::exists(lock_file));
}

// When the wait runs out, the message says which process holds the lock, and
// whose it is. The holder here takes the lock as a command does.
TEST(RepositoryLock, the_holder_is_named_when_the_wait_runs_out) {
  TempDir repo;
  repo.write("quillstead.yaml", "version: 1\nsuites: [recommended@1]\n");
  const fs::path lock_file = repo / ".quillstead.lock";
  const Holder command([&] {
    const int file = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_len = 1;
    struct flock mark = lock;
    mark.l_start = 1;
    return file >= 0 && ::fcntl(file, F_OFD_SETLK, &lock) == 0 &&
           ::fcntl(file, F_SETLK, &mark) == 0;
  });
  ASSERT_TRUE(command.holds());

  RunOptions options{repo.path(), "", {}};
  options.timeout = k_run_timeout;
  const RunResult result = run_quillstead(k_enable_codex, options);
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);
  const std::string start = "quillstead adapters enable: another quillstead command is still "
                            "changing this repository after 10 seconds (process " +
                            std::to_string(command.pid()) + " of user " + user->pw_name + ": ";
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.substr(0, start.size()), start) << result.err;
  EXPECT_NE(result.err.find("e2e_tests"), std::string::npos) << result.err;
  EXPECT_TRUE(result.err.ends_with("); try again once it has finished\n")) << result.err;
  EXPECT_EQ(repo.read("quillstead.yaml"), "version: 1\nsuites: [recommended@1]\n");
}

} // namespace
