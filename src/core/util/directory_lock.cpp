#include "directory_lock.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace quillstead::file_io {
namespace {

constexpr std::chrono::milliseconds k_retry_interval{10};

bool cannot_lock_here(int error_number) {
  return error_number == ENOLCK || error_number == EINVAL || error_number == EOPNOTSUPP;
}

} // namespace

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)) {}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
  std::swap(m_fd, other.m_fd);
  return *this;
}

DirectoryLock::~DirectoryLock() {
  if (m_fd >= 0) {
    ::close(m_fd); // closing the last descriptor releases the lock
  }
}

Result<DirectoryLock, LockError> lock_directory(const std::filesystem::path& directory,
                                                std::chrono::milliseconds wait) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return fail(LockError{LockError::Reason::system, errno});
  }
  DirectoryLock lock(fd);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      return lock;
    }
    const int error = errno;
    if (cannot_lock_here(error)) {
      return lock;
    }
    if (error != EWOULDBLOCK && error != EINTR) {
      return fail(LockError{LockError::Reason::system, error});
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return fail(LockError{LockError::Reason::timed_out, 0});
    }
    std::this_thread::sleep_for(k_retry_interval);
  }
}

} // namespace quillstead::file_io
