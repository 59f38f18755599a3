#pragma once

// Exclusive advisory locks on files, waited for in the kernel, and lock files
// that exist only while they are held. Knows nothing of quillstead.
//
// The lock is a write lock of the open file description (F_OFD_SETLKW) on a
// file's first byte: only someone who may open the file for writing can take
// it, since neither a write lock nor (on a file opened for reading only) a
// read lock could be had otherwise. Linux queues the waiters of one lock
// behind each other and wakes one of them when it is let go, so a crowd of
// waiters is served one at a time, about in the order they came. A waiter
// sleeps until then; a timer signal sent to its own thread (SIGALRM, caught
// by a handler that does nothing, without SA_RESTART) ends a wait that has
// lasted long enough.

#include "file_io.hpp"
#include "result.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace quillstead::file_io {

// The process that holds a lock, as far as the system tells.
struct LockHolder {
  pid_t pid = 0;
  std::string command; // its command line, arguments separated by spaces; empty when unreadable
  std::string user;    // the name of the user it runs as, else the number
};

struct LockError {
  // unsupported: the file system cannot lock at all.
  enum class Reason { timed_out, unsupported, system };
  Reason reason = Reason::system;
  int error_number = 0;             // for Reason::system
  std::optional<LockHolder> holder; // for Reason::timed_out, when the holder said who it is
};

// Takes the exclusive lock of `fd`, a file open for writing, waiting at most
// `wait` for another holder to let go.
Result<void, LockError> lock_exclusively(int fd, std::chrono::milliseconds wait);

// True when `name` in the folder open as `folder` is, without following a
// link, still the file open as `fd`. Whoever removes a lock file removes it
// while holding its lock, so a waiter that then gets the lock of the removed
// file must open the name again.
bool still_named(int folder, const std::string& name, int fd);

// A lock file held by this process, or nothing (where the file system cannot
// lock, since nothing could ever take the lock there, or where the folder
// cannot be written). The holder removes the file before it
// lets go, so it is seen only while held, or after a holder was killed until
// the next one lets go.
class LockFile {
public:
  LockFile() = default;
  LockFile(FileDescriptor folder, FileDescriptor file, std::string name);
  LockFile(LockFile&&) noexcept = default;
  LockFile& operator=(LockFile&&) = delete;
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  ~LockFile();

  bool held() const { return m_file.valid(); }

private:
  FileDescriptor m_folder;
  FileDescriptor m_file;
  std::string m_name;
};

// Takes the lock file `name` in `folder`, waiting at most `wait` for another
// holder. The file is opened for writing without following a link (a link
// there fails with ELOOP, anything but a regular file with EINVAL). A new one
// is readable and writable only by the users who may write `folder`: its owner,
// and its group or others where the folder gives them the right to write. When
// the file is missing and cannot be made (a folder that cannot be written or
// that was removed: EACCES, EROFS, ENOENT), the lock
// holds nothing: no one who may change the folder is kept waiting by a user who
// cannot. On a timeout the error names the holder when it said who it is.
Result<LockFile, LockError> take_lock_file(const std::filesystem::path& folder,
                                           const std::string& name, std::chrono::milliseconds wait);

} // namespace quillstead::file_io
