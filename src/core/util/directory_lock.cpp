/*
 * Takes an exclusive flock on a directory descriptor, retrying a non-blocking attempt until a
 * deadline. The descriptor moves into the DirectoryLock, so the lock lasts as long as that object
 * does.
 */
#include "directory_lock.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <utility>

namespace quillstead::file_io {
namespace {

constexpr std::chrono::milliseconds k_retry_interval{10};

bool cannot_lock_here(int error_number) {
  return error_number == ENOLCK || error_number == EINVAL || error_number == EOPNOTSUPP;
}

} // namespace

Result<void, LockError> lock_exclusively(int fd, std::chrono::milliseconds wait,
                                         std::chrono::milliseconds retry) {
  // A steady clock keeps wall-clock changes from stretching or shortening the wait.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      return {};
    }
    const int error = errno;
    // The lock is treated as taken, with nothing held.
    if (cannot_lock_here(error)) {
      return {};
    }
    // An interrupted attempt is retried like a busy lock.
    if (error != EWOULDBLOCK && error != EINTR) {
      return fail(LockError{LockError::Reason::system, error});
    }
    // The deadline is checked only after an attempt, so a zero wait still tries once. With wait 25
    // ms and retry 10 ms, attempts come at about 0, 10, 20 and 30 ms before timed_out.
    if (std::chrono::steady_clock::now() >= deadline) {
      return fail(LockError{LockError::Reason::timed_out, 0});
    }
    std::this_thread::sleep_for(retry);
  }
}

Result<DirectoryLock, LockError> lock_directory(const std::filesystem::path& directory,
                                                std::chrono::milliseconds wait) {
  // O_DIRECTORY makes a path that is not a directory fail here.
  FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) {
    return fail(LockError{LockError::Reason::system, errno});
  }
  if (auto locked = lock_exclusively(fd.get(), wait, k_retry_interval); !locked) {
    return fail(locked.error());
  }
  return DirectoryLock(std::move(fd));
}

} // namespace quillstead::file_io
