#include "file_lock.hpp"

#include "user_account.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quillstead::file_io {
namespace {

// The lock is taken on the first byte; its holder marks the second one with a
// classic record lock, the kind whose holder the system names (it gives no
// process for a lock of an open file description).
constexpr off_t k_lock_byte = 0;
constexpr off_t k_holder_byte = 1;
// A timer signal that comes before the wait has begun is missed; the timer
// fires again this often, so that a wait never outlasts its end by more.
constexpr std::chrono::milliseconds k_timer_repeat{10};
constexpr std::size_t k_longest_command = 200;

LockError failure(int error_number) {
  const bool cannot_lock_here =
      error_number == ENOLCK || error_number == EINVAL || error_number == EOPNOTSUPP;
  return LockError{cannot_lock_here ? LockError::Reason::unsupported : LockError::Reason::system,
                   error_number, std::nullopt};
}

struct flock byte_range(short type, off_t start) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = start;
  range.l_len = 1;
  return range;
}

void do_nothing(int /*signal*/) {}

// The handler is the process's while any of its threads waits: the first
// waiter installs it, the last one puts the previous handler back.
class WakeUpHandler {
public:
  WakeUpHandler() {
    const std::lock_guard<std::mutex> guard(s_lock);
    if (s_users++ == 0) {
      struct sigaction ours {};
      ours.sa_handler = do_nothing;
      sigemptyset(&ours.sa_mask);
      ::sigaction(SIGALRM, &ours, &s_previous);
    }
  }
  ~WakeUpHandler() {
    const std::lock_guard<std::mutex> guard(s_lock);
    if (--s_users == 0) {
      ::sigaction(SIGALRM, &s_previous, nullptr);
    }
  }
  WakeUpHandler(const WakeUpHandler&) = delete;
  WakeUpHandler& operator=(const WakeUpHandler&) = delete;

private:
  static inline std::mutex s_lock;
  static inline int s_users = 0;
  static inline struct sigaction s_previous {};
};

timespec as_timespec(std::chrono::nanoseconds duration) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
  return timespec{static_cast<time_t>(seconds.count()),
                  static_cast<long>((duration - seconds).count())};
}

sigset_t alarm_only() {
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  return alarm;
}

// A timer that signals the calling thread once `wait` has passed, and every
// k_timer_repeat after that, until it goes away. The signal is let through
// meanwhile: a mask that blocks it may be inherited from whoever started the
// process, and the wait would then never end.
class WakeUpTimer {
public:
  explicit WakeUpTimer(std::chrono::milliseconds wait) {
    const sigset_t alarm = alarm_only();
    ::pthread_sigmask(SIG_UNBLOCK, &alarm, &m_previous_mask);
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGALRM;
    // glibc names this member sigev_notify_thread_id only from version 2.41.
    event._sigev_un._tid = ::gettid();
    if (::timer_create(CLOCK_MONOTONIC, &event, &m_timer) != 0) {
      return;
    }
    m_created = true;
    itimerspec when{};
    when.it_value = as_timespec(std::max(wait, std::chrono::milliseconds(1)));
    when.it_interval = as_timespec(k_timer_repeat);
    m_armed = ::timer_settime(m_timer, 0, &when, nullptr) == 0;
  }
  // Takes back a signal the timer sent but no wait received, before the
  // handler that would receive it is replaced.
  ~WakeUpTimer() {
    const sigset_t alarm = alarm_only();
    ::pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
    if (m_created) {
      ::timer_delete(m_timer);
    }
    const timespec now{};
    while (::sigtimedwait(&alarm, nullptr, &now) == SIGALRM) {
    }
    ::pthread_sigmask(SIG_SETMASK, &m_previous_mask, nullptr);
  }
  WakeUpTimer(const WakeUpTimer&) = delete;
  WakeUpTimer& operator=(const WakeUpTimer&) = delete;

  bool armed() const { return m_armed; }

private:
  sigset_t m_previous_mask{};
  timer_t m_timer{};
  bool m_created = false;
  bool m_armed = false;
};

Result<void, LockError> wait_for_lock(int fd, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  const WakeUpHandler handler;
  const WakeUpTimer timer(wait);
  if (!timer.armed()) {
    return fail(LockError{LockError::Reason::system, errno, std::nullopt});
  }
  for (;;) {
    struct flock request = byte_range(F_WRLCK, k_lock_byte);
    if (::fcntl(fd, F_OFD_SETLKW, &request) == 0) {
      return {};
    }
    if (errno != EINTR) {
      return fail(failure(errno));
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return fail(LockError{LockError::Reason::timed_out, 0, std::nullopt});
    }
  }
}

// The holder marks its lock with a record lock on the second byte, which the
// system releases with the process. Failing to mark it only loses the name.
void mark_as_holder(int fd) {
  struct flock mark = byte_range(F_WRLCK, k_holder_byte);
  [[maybe_unused]] const int ignored = ::fcntl(fd, F_SETLK, &mark);
}

std::string command_line_of(pid_t pid) {
  const FileDescriptor file(
      ::open(("/proc/" + std::to_string(pid) + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC));
  std::string text;
  if (!file.valid() || !read_all(file.get(), text)) {
    return "";
  }
  // Arguments end with a NUL byte; control characters would break the line
  // of the message that shows them.
  while (!text.empty() && text.back() == '\0') {
    text.pop_back();
  }
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    c = byte < 0x20 || byte == 0x7f ? ' ' : c;
  }
  return text.size() > k_longest_command ? text.substr(0, k_longest_command) + "..." : text;
}

// The user's account name, else the number.
std::string user_name_of(uid_t uid) {
  auto account = user_account::find_user_account(uid);
  return account ? std::move(account->name) : std::to_string(uid);
}

// The process that marked the lock `fd` waits for, when one did.
std::optional<LockHolder> holder_of(int fd) {
  struct flock query = byte_range(F_WRLCK, k_holder_byte);
  if (::fcntl(fd, F_GETLK, &query) != 0 || query.l_type == F_UNLCK || query.l_pid <= 0) {
    return std::nullopt;
  }
  LockHolder holder{query.l_pid, command_line_of(query.l_pid), ""};
  struct stat process {};
  if (::stat(("/proc/" + std::to_string(query.l_pid)).c_str(), &process) == 0) {
    holder.user = user_name_of(process.st_uid);
  }
  return holder;
}

// Read and write for the owner, and for the group and others where the folder
// lets them write: they may create the lock file themselves when it is missing.
mode_t lock_file_mode(const struct stat& folder) {
  mode_t mode = S_IRUSR | S_IWUSR;
  if ((folder.st_mode & S_IWGRP) != 0) {
    mode |= S_IRGRP | S_IWGRP;
  }
  if ((folder.st_mode & S_IWOTH) != 0) {
    mode |= S_IROTH | S_IWOTH;
  }
  return mode;
}

// Opens the lock file for writing, creating it when missing. A new file is
// given its mode through its descriptor, past the umask.
Result<FileDescriptor, int> open_lock_file(int folder, const std::string& name) {
  const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  FileDescriptor file(::openat(folder, name.c_str(), flags));
  if (!file.valid() && errno == ENOENT) {
    struct stat status {};
    if (::fstat(folder, &status) != 0) {
      return fail(errno);
    }
    file = FileDescriptor(::openat(folder, name.c_str(), flags | O_CREAT | O_EXCL, 0600));
    if (file.valid()) {
      [[maybe_unused]] const int ignored = ::fchmod(file.get(), lock_file_mode(status));
    } else if (errno == EEXIST) {
      file = FileDescriptor(::openat(folder, name.c_str(), flags));
    }
  }
  struct stat status {};
  if (!file.valid()) {
    const int error = errno;
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      return fail(error);
    }
    return fail(S_ISLNK(status.st_mode) ? ELOOP : S_ISREG(status.st_mode) ? error : EINVAL);
  }
  if (::fstat(file.get(), &status) != 0) {
    return fail(errno);
  }
  if (!S_ISREG(status.st_mode)) {
    return fail(EINVAL);
  }
  return file;
}

} // namespace

Result<void, LockError> lock_exclusively(int fd, std::chrono::milliseconds wait) {
  struct flock request = byte_range(F_WRLCK, k_lock_byte);
  if (::fcntl(fd, F_OFD_SETLK, &request) == 0) {
    return {};
  }
  if (errno != EAGAIN && errno != EACCES) {
    return fail(failure(errno));
  }
  if (wait <= std::chrono::milliseconds(0)) {
    return fail(LockError{LockError::Reason::timed_out, 0, std::nullopt});
  }
  return wait_for_lock(fd, wait);
}

bool still_named(int folder, const std::string& name, int fd) {
  struct stat named {};
  struct stat open {};
  return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

LockFile::LockFile(FileDescriptor folder, FileDescriptor file, std::string name)
    : m_folder(std::move(folder)), m_file(std::move(file)), m_name(std::move(name)) {}

LockFile::~LockFile() {
  struct stat status {};
  // A file with content is not one this lock made: it stays.
  if (m_file.valid() && ::fstat(m_file.get(), &status) == 0 && status.st_size == 0 &&
      still_named(m_folder.get(), m_name, m_file.get())) {
    ::unlinkat(m_folder.get(), m_name.c_str(), 0);
  }
}

Result<LockFile, LockError> take_lock_file(const std::filesystem::path& folder,
                                           const std::string& name,
                                           std::chrono::milliseconds wait) {
  // O_PATH: creating, locking and removing the file needs no right to list the folder.
  FileDescriptor directory(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!directory.valid()) {
    return fail(LockError{LockError::Reason::system, errno, std::nullopt});
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    auto file = open_lock_file(directory.get(), name);
    if (!file) {
      // A folder that cannot be written, or that was removed.
      if (file.error() == EACCES || file.error() == EROFS || file.error() == ENOENT) {
        struct stat status {};
        if (::fstatat(directory.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 &&
            errno == ENOENT) {
          return LockFile{};
        }
      }
      return fail(LockError{LockError::Reason::system, file.error(), std::nullopt});
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (auto locked = lock_exclusively(file->get(), left); !locked) {
      if (locked.error().reason == LockError::Reason::unsupported) {
        return LockFile{};
      }
      if (locked.error().reason == LockError::Reason::timed_out) {
        locked.error().holder = holder_of(file->get());
      }
      return fail(std::move(locked).error());
    }
    if (still_named(directory.get(), name, file->get())) {
      mark_as_holder(file->get());
      return LockFile(std::move(directory), std::move(*file), name);
    }
  }
}

} // namespace quillstead::file_io
