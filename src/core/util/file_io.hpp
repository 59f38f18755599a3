#pragma once

// Whole-file reading and writing with the operating system's error texts, in
// the form "<description> (os error <number>)". Knows nothing of quillstead.

#include "result.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace quillstead::file_io {

struct IoError {
  std::string message;
};

// "No such file or directory (os error 2)" for ENOENT, and so on.
std::string os_error_text(int error_number);


// True when the file system gives metadata for the path (links followed).
bool exists(const std::filesystem::path& path);

// Reads a whole file as UTF-8 text. Fails with the OS text, or with
// "stream did not contain valid UTF-8" when the bytes are not UTF-8.
Result<std::string, IoError> read_text_file(const std::filesystem::path& path);

// Creates a directory and all missing parents (mode 0777 before the umask).
Result<void, IoError> create_directories(const std::filesystem::path& path);

// Replaces the file's content: writes a temporary file in the same directory and
// renames it over the target. A symbolic link at the target is followed (the link
// stays, its target is replaced) and an existing file keeps its permission bits.
Result<void, IoError> write_file_atomically(const std::filesystem::path& path,
                                            std::string_view content);

} // namespace quillstead::file_io
