#pragma once

// An advisory lock on a directory, held by this process until the object goes
// away. Processes that take the same lock run one after the other; the lock
// leaves no file behind. Knows nothing of quillstead.

#include "result.hpp"

#include <chrono>
#include <filesystem>

namespace quillstead::file_io {

struct LockError {
  enum class Reason { timed_out, system };
  Reason reason = Reason::system;
  int error_number = 0; // for Reason::system
};

class DirectoryLock {
public:
  DirectoryLock(DirectoryLock&& other) noexcept;
  DirectoryLock& operator=(DirectoryLock&& other) noexcept;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  ~DirectoryLock();

private:
  friend Result<DirectoryLock, LockError> lock_directory(const std::filesystem::path& directory,
                                                         std::chrono::milliseconds wait);
  explicit DirectoryLock(int fd) : m_fd(fd) {}
  int m_fd = -1;
};

// Takes the exclusive lock of the directory, waiting at most `wait` for another
// holder to let go. A file system that cannot lock at all gives an unlocked
// holder rather than an error, since nothing could ever take the lock there.
Result<DirectoryLock, LockError> lock_directory(const std::filesystem::path& directory,
                                                std::chrono::milliseconds wait);

} // namespace quillstead::file_io
