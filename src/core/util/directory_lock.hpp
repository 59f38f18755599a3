#pragma once

// An advisory lock on a directory, held by this process until the object goes
// away. Processes that take the same lock run one after the other; the lock
// leaves no file behind. Knows nothing of quillstead.

#include "file_io.hpp"
#include "result.hpp"

#include <chrono>
#include <filesystem>
#include <utility>

namespace quillstead::file_io {

struct LockError {
  enum class Reason { timed_out, system };
  Reason reason = Reason::system;
  int error_number = 0; // for Reason::system
};

// Closing the last descriptor of the directory releases the lock.
class DirectoryLock {
private:
  friend Result<DirectoryLock, LockError> lock_directory(const std::filesystem::path& directory,
                                                         std::chrono::milliseconds wait);
  explicit DirectoryLock(FileDescriptor fd) : m_fd(std::move(fd)) {}
  FileDescriptor m_fd;
};

// Takes the exclusive advisory lock of an open file or directory, trying again
// every `retry` until `wait` has passed. A file system that cannot lock at all
// counts as success, since nothing could ever take the lock there.
Result<void, LockError> lock_exclusively(int fd, std::chrono::milliseconds wait,
                                         std::chrono::milliseconds retry);

// Takes the exclusive lock of the directory, waiting at most `wait` for another
// holder to let go. A file system that cannot lock at all gives an unlocked
// holder rather than an error, since nothing could ever take the lock there.
Result<DirectoryLock, LockError> lock_directory(const std::filesystem::path& directory,
                                                std::chrono::milliseconds wait);

} // namespace quillstead::file_io
