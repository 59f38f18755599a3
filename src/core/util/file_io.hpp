#pragma once

// Whole-file reading and writing with the operating system's error texts, in
// the form "<description> (os error <number>)", and the descriptor-level pieces
// they are made of. Knows nothing of quillstead.

#include "result.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace quillstead::file_io {

// "No such file or directory (os error 2)" for ENOENT, and so on.
std::string os_error_text(int error_number);

// Owns a file descriptor (or none, when negative) and closes it when it goes
// out of scope.
class FileDescriptor {
public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  bool valid() const { return m_fd >= 0; }
  int get() const { return m_fd; }

  // Closes now; false, with errno set, when closing reports an error (a write
  // that did not reach the file). Closing nothing succeeds.
  bool close();

private:
  int m_fd = -1;
};

// Reads `fd` to its end, appending to `text`. Fails with the OS text on a read
// error; what was read before it stays in `text`.
Result<void> read_all(int fd, std::string& text);

// Writes all of `content` to `fd`, going on after interrupted or partial writes.
// Fails with the OS text, or with EIO's when a write takes nothing.
Result<void> write_all(int fd, std::string_view content);

// True when the file system gives metadata for the path (links followed).
bool exists(const std::filesystem::path& path);

// Reads a whole file as UTF-8 text. Fails with the OS text, or with
// "stream did not contain valid UTF-8" when the bytes are not UTF-8.
Result<std::string> read_text_file(const std::filesystem::path& path);

// Creates a directory and all missing parents (mode 0777 before the umask).
Result<void> create_directories(const std::filesystem::path& path);

// Replaces the file's content: writes a temporary file in the same directory and
// renames it over the target. A symbolic link at the target is followed (the link
// stays, its target is replaced) and an existing file keeps its read and write
// bits but never an execute bit: the content is text, not a program.
// Removes temporary files of write_file_atomically's own naming left beside the
// target by a run killed before its rename.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view content);

// What an atomic write does besides replacing the content.
struct AtomicWriteOptions {
  // Removes temporary files of this naming left beside the target. Only for
  // writers that take turns (under a lock): any such file is then a leftover,
  // not another run's file in use.
  bool remove_leftovers = false;
  // Gives the new file the replaced file's read and write bits (never an
  // execute bit), and its owner and group where the system allows.
  bool keep_attributes = false;
};

// Replaces the file `name` in the folder open as `folder` through a temporary
// file in that folder, created exclusively without following links, renamed
// over it. The temporary file is removed on failure.
Result<void> write_file_atomically_at(int folder, const std::string& name, std::string_view content,
                                      AtomicWriteOptions options);

} // namespace quillstead::file_io
