#include "temp_dir.hpp"
#include "util/file_lock.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using quillstead::test_support::TempDir;
namespace file_io = quillstead::file_io;
using std::chrono::milliseconds;
using Reason = file_io::LockError::Reason;

namespace {

const std::string k_name = ".lock";

mode_t mode_of(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

TEST(LockFile, a_second_holder_waits_then_gives_up_and_the_file_goes_with_the_lock) {
  TempDir folder;
  const auto started = std::chrono::steady_clock::now();
  {
    auto first = file_io::take_lock_file(folder.path(), k_name, milliseconds(0));
    ASSERT_TRUE(first && first->held());
    // Only the owner may open it: the folder gives no one else the right to write.
    EXPECT_EQ(mode_of(folder / k_name) & 07777, 0600u);
    auto second = file_io::take_lock_file(folder.path(), k_name, milliseconds(100));
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().reason, Reason::timed_out);
    EXPECT_GE(std::chrono::steady_clock::now() - started, milliseconds(100));
  }
  EXPECT_FALSE(fs::exists(folder / k_name));
  // The wake-up signal's handler is put back: a stray SIGALRM ends the process again.
  struct sigaction current {};
  ASSERT_EQ(::sigaction(SIGALRM, nullptr, &current), 0);
  EXPECT_EQ(current.sa_handler, SIG_DFL);
  EXPECT_TRUE(file_io::take_lock_file(folder.path(), k_name, milliseconds(0)));
}

// A process may be started with the timer's signal blocked (the mask is
// inherited): the wait must end all the same.
TEST(LockFile, a_wait_ends_where_the_timer_signal_was_blocked) {
  TempDir folder;
  auto held = file_io::take_lock_file(folder.path(), k_name, milliseconds(0));
  ASSERT_TRUE(held);
  auto waiting = std::async(std::launch::async, [&] {
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    ::pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
    auto lock = file_io::take_lock_file(folder.path(), k_name, milliseconds(50));
    sigset_t after;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &after);
    return !lock && lock.error().reason == Reason::timed_out && sigismember(&after, SIGALRM) == 1;
  });
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(waiting.get());
}

TEST(LockFile, a_group_that_may_write_the_folder_may_open_the_file) {
  TempDir folder;
  fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_all);
  auto lock = file_io::take_lock_file(folder.path(), k_name, milliseconds(0));
  ASSERT_TRUE(lock && lock->held());
  EXPECT_EQ(mode_of(folder / k_name) & 07777, 0660u);
}

// A holder killed while holding leaves an empty file: the next one takes it
// and removes it. A file with content is no lock file of ours: it is used, and
// stays.
TEST(LockFile, a_file_left_behind_is_taken_and_removed_unless_it_has_content) {
  TempDir folder;
  folder.write(k_name, "");
  { EXPECT_TRUE(file_io::take_lock_file(folder.path(), k_name, milliseconds(0))); }
  EXPECT_FALSE(fs::exists(folder / k_name));
  folder.write(k_name, "kept");
  { EXPECT_TRUE(file_io::take_lock_file(folder.path(), k_name, milliseconds(0))); }
  EXPECT_EQ(folder.read(k_name), "kept");
}

TEST(LockFile, something_else_in_its_place_is_refused_and_left_alone) {
  TempDir folder;
  folder.write("target", "");
  struct Case {
    const char* what;
    void (*make)(const fs::path&);
    int error_number;
  };
  const Case cases[] = {
      {"link", [](const fs::path& at) { fs::create_symlink("target", at); }, ELOOP},
      {"dangling link", [](const fs::path& at) { fs::create_symlink("missing", at); }, ELOOP},
      {"folder", [](const fs::path& at) { fs::create_directory(at); }, EINVAL},
      {"pipe", [](const fs::path& at) { ::mkfifo(at.c_str(), 0600); }, EINVAL},
  };
  for (const Case& c : cases) {
    const fs::path at = folder / k_name;
    c.make(at);
    auto lock = file_io::take_lock_file(folder.path(), k_name, milliseconds(0));
    ASSERT_FALSE(lock) << c.what;
    EXPECT_EQ(lock.error().reason, Reason::system) << c.what;
    EXPECT_EQ(lock.error().error_number, c.error_number) << c.what;
    EXPECT_TRUE(fs::exists(fs::symlink_status(at))) << c.what;
    fs::remove(at);
  }
  EXPECT_FALSE(fs::exists(folder / "missing"));
}

// The holder's process id comes from the system, so it can be trusted; the
// holder here is another process, as it is for a command.
TEST(LockFile, a_timeout_names_the_process_that_holds_the_lock) {
  TempDir folder;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    auto lock = file_io::take_lock_file(folder.path(), k_name, milliseconds(0));
    const char byte = lock ? 1 : 0;
    [[maybe_unused]] const auto written = ::write(ready[1], &byte, 1);
    ::pause();
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 1);
  auto lock = file_io::take_lock_file(folder.path(), k_name, milliseconds(50));
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);

  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().reason, Reason::timed_out);
  ASSERT_TRUE(lock.error().holder);
  EXPECT_EQ(lock.error().holder->pid, holder);
  EXPECT_NE(lock.error().holder->command.find("unit_tests"), std::string::npos)
      << lock.error().holder->command;
  EXPECT_FALSE(lock.error().holder->user.empty());
  // The holder was killed: its file is taken and removed by the next holder.
  { EXPECT_TRUE(file_io::take_lock_file(folder.path(), k_name, milliseconds(0))); }
  EXPECT_FALSE(fs::exists(folder / k_name));
}

// A waiter that gets the lock of a file its holder removed takes the file
// now at the name, and waits for that one's holder.
TEST(LockFile, a_waiter_on_a_removed_file_takes_the_new_one) {
  TempDir folder;
  const fs::path path = folder / k_name;
  auto removed = std::make_optional(
      file_io::FileDescriptor(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)));
  ASSERT_TRUE(file_io::lock_exclusively(removed->get(), milliseconds(0)));
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t waiter = ::fork();
  ASSERT_GE(waiter, 0);
  if (waiter == 0) {
    removed.reset();
    auto lock = file_io::take_lock_file(folder.path(), k_name, milliseconds(5000));
    const char byte = lock && lock->held() ? 1 : 0;
    [[maybe_unused]] const auto written = ::write(ready[1], &byte, 1);
    _exit(0);
  }
  // The waiter opens the file and waits; then the file is removed, a new one
  // made and locked, and the old one let go.
  std::this_thread::sleep_for(milliseconds(200));
  fs::remove(path);
  file_io::FileDescriptor replacement(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_TRUE(file_io::lock_exclusively(replacement.get(), milliseconds(0)));
  removed.reset();
  pollfd waiting{ready[0], POLLIN, 0};
  EXPECT_EQ(::poll(&waiting, 1, 300), 0) << "the waiter did not wait for the new file";
  replacement.close();
  char byte = 0;
  EXPECT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_EQ(byte, 1);
  ::waitpid(waiter, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
}

} // namespace
