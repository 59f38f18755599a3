#include "file_io.hpp"

#include "utf8.hpp"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quillstead::file_io {
namespace {

constexpr int k_max_link_hops = 40;
constexpr int k_temp_name_attempts = 100;
// Leaves room for the temporary name's prefix and suffix within NAME_MAX.
constexpr std::size_t k_max_temp_stem = 200;

Error os_error(int error_number) {
  return Error{os_error_text(error_number)};
}

} // namespace

namespace {

bool names_directory(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// mkdir that also accepts a directory already at the path.
int make_directory(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0777) == 0) {
    return 0;
  }
  const int error = errno;
  return names_directory(path) ? 0 : error;
}

// Follows a chain of symbolic links to the path that finally holds the data,
// which may not exist yet (a dangling link names the file to create).
Result<std::filesystem::path> final_link_target(std::filesystem::path path) {
  for (int hops = 0;; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      return path;
    }
    if (hops == k_max_link_hops) {
      return fail(os_error(ELOOP));
    }
    std::vector<char> buffer(static_cast<std::size_t>(PATH_MAX) + 1);
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size() - 1);
    if (length < 0) {
      return fail(os_error(errno));
    }
    const std::filesystem::path target(
        std::string(buffer.data(), static_cast<std::size_t>(length)));
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
}

// The temporary names are "." + stem + "." + three dash-separated numbers + ".tmp".
bool is_temp_name_of(std::string_view name, std::string_view stem) {
  const std::string prefix = "." + std::string(stem) + ".";
  constexpr std::string_view suffix = ".tmp";
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix)) {
    return false;
  }
  const std::string_view middle =
      name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  int numbers = 1;
  bool digit_before = false;
  for (const char c : middle) {
    if (c == '-' && digit_before) {
      ++numbers;
      digit_before = false;
    } else if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
      digit_before = true;
    } else {
      return false;
    }
  }
  return numbers == 3 && digit_before;
}

struct DirCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

// A run killed between writing its temporary file and renaming it leaves the
// file behind. Writers of one file take turns (the callers' lock), so any such
// file found now is a leftover, and the next write of the target removes it.
void remove_leftover_temps(int folder, std::string_view stem) {
  const int listing_fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing_fd < 0) {
    return;
  }
  std::unique_ptr<DIR, DirCloser> listing(::fdopendir(listing_fd));
  if (!listing) {
    ::close(listing_fd);
    return;
  }
  while (const dirent* entry = ::readdir(listing.get())) {
    if (is_temp_name_of(entry->d_name, stem)) {
      ::unlinkat(folder, entry->d_name, 0);
    }
  }
}

struct TempFile {
  FileDescriptor fd;
  std::string name;
};

// Creates a fresh file beside the target. Mode 0666 lets the umask decide the
// permission bits of a new file, as a plain create would.
Result<TempFile> create_temp_beside(int folder, std::string_view stem) {
  // Distinct per process and per call; O_EXCL settles any remaining clash.
  static unsigned counter = 0;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  const std::string unique = std::to_string(::getpid()) + "-" + std::to_string(now % 1000000);
  for (int attempt = 0; attempt < k_temp_name_attempts; ++attempt) {
    std::string name =
        "." + std::string(stem) + "." + unique + "-" + std::to_string(++counter) + ".tmp";
    FileDescriptor fd(
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.valid()) {
      return TempFile{std::move(fd), std::move(name)};
    }
    if (errno != EEXIST) {
      return fail(os_error(errno));
    }
  }
  return fail(os_error(EEXIST));
}

// The written content is text, never a program: a file that was executable
// (say a git hook a link led to) must not run the new text.
constexpr mode_t k_kept_permission_bits = 0666;

// Gives the temporary file the replaced file's read and write bits, and its
// owner and group where the system allows (a run as root must not take a
// user's file away from them; anyone else may only keep their own).
Result<void> keep_attributes_of(int folder, const std::string& name, int temp) {
  struct stat existing {};
  if (::fstatat(folder, name.c_str(), &existing, 0) != 0 || !S_ISREG(existing.st_mode)) {
    return {};
  }
  const mode_t kept = existing.st_mode & k_kept_permission_bits;
  if (::fchmod(temp, kept) != 0) {
    return fail(os_error(errno));
  }
  struct stat created {};
  if (::fstat(temp, &created) == 0 &&
      (created.st_uid != existing.st_uid || created.st_gid != existing.st_gid)) {
    // Refused (EPERM) for an ordinary user; the file then stays theirs.
    [[maybe_unused]] const int ignored = ::fchown(temp, existing.st_uid, existing.st_gid);
    // The owner change clears set-id bits; put the replaced file's bits back.
    [[maybe_unused]] const int again = ::fchmod(temp, kept);
  }
  return {};
}

// Writes the content and closes the file, so that a late write error (reported
// by close) is not lost.
Result<void> fill_temp(TempFile& temp, std::string_view content, int folder,
                       const std::string& name, AtomicWriteOptions options) {
  if (options.keep_attributes) {
    if (auto kept = keep_attributes_of(folder, name, temp.fd.get()); !kept) {
      return kept;
    }
  }
  if (auto written = write_all(temp.fd.get(), content); !written) {
    return written;
  }
  if (!temp.fd.close()) {
    return fail(os_error(errno));
  }
  return {};
}

// A regular file or a directory, as opposed to a pipe, socket or device.
bool holds_data_at_rest(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode));
}

} // namespace

std::string os_error_text(int error_number) {
  char buffer[256] = {};
  // The GNU strerror_r returns the message, which may not be in the buffer.
  const char* description = ::strerror_r(error_number, buffer, sizeof(buffer));
  return std::string(description) + " (os error " + std::to_string(error_number) + ")";
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  std::swap(m_fd, other.m_fd);
  return *this;
}

FileDescriptor::~FileDescriptor() {
  close();
}

bool FileDescriptor::close() {
  const int fd = std::exchange(m_fd, -1);
  return fd < 0 || ::close(fd) == 0;
}

Result<void> read_all(int fd, std::string& text) {
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof(buffer));
    if (count == 0) {
      return {};
    }
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return fail(os_error(errno));
    }
    text.append(buffer, static_cast<std::size_t>(count));
  }
}

Result<void> write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t count = ::write(fd, content.data(), content.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0) {
      return fail(os_error(errno));
    }
    if (count == 0) {
      return fail(os_error(EIO)); // a write that takes nothing would otherwise loop for ever
    }
    content.remove_prefix(static_cast<std::size_t>(count));
  }
  return {};
}

bool exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

Result<std::string> read_text_file(const std::filesystem::path& path) {
  // Opened without blocking and refused unless it holds data at rest, so that a
  // pipe or a device in a file's place (say a link to /dev/zero in a cloned
  // repository) cannot stall the run or fill memory. Directories fail on reading.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    return fail(os_error(errno));
  }
  if (!holds_data_at_rest(fd.get())) {
    return fail(os_error(EINVAL));
  }
  std::string text;
  TRY(read_all(fd.get(), text));
  if (!utf8::is_valid(text)) {
    return fail(Error{"stream did not contain valid UTF-8"});
  }
  return text;
}

Result<void> create_directories(const std::filesystem::path& path) {
  // Walks up to the nearest directory that exists, then creates downwards.
  std::vector<std::filesystem::path> missing;
  std::filesystem::path current = path;
  while (!current.empty()) {
    const int error = make_directory(current);
    if (error == 0) {
      break;
    }
    const std::filesystem::path parent = current.parent_path();
    if (error != ENOENT || parent.empty() || parent == current) {
      return fail(os_error(error));
    }
    missing.push_back(current);
    current = parent;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    const int error = make_directory(*it);
    if (error != 0) {
      return fail(os_error(error));
    }
  }
  return {};
}

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view content) {
  TRY_ASSIGN(const std::filesystem::path target, final_link_target(path));
  // Renaming over a device or a pipe would replace it, not write to it.
  if (struct stat info{};
      ::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    return fail(os_error(EINVAL));
  }
  const std::filesystem::path directory =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  // O_PATH: creating and renaming in the folder needs no right to read it.
  const FileDescriptor folder(::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) {
    return fail(os_error(errno));
  }
  return write_file_atomically_at(folder.get(), target.filename().string(), content,
                                  {.remove_leftovers = true, .keep_attributes = true});
}

Result<void> write_file_atomically_at(int folder, const std::string& name, std::string_view content,
                                      AtomicWriteOptions options) {
  const std::string_view stem = std::string_view(name).substr(0, k_max_temp_stem);
  if (options.remove_leftovers) {
    remove_leftover_temps(folder, stem);
  }
  TRY_ASSIGN(TempFile temp, create_temp_beside(folder, stem));
  auto filled = fill_temp(temp, content, folder, name, options);
  if (filled && ::renameat(folder, temp.name.c_str(), folder, name.c_str()) == 0) {
    return {};
  }
  const Error error = filled ? os_error(errno) : filled.error();
  ::unlinkat(folder, temp.name.c_str(), 0);
  return fail(error);
}

} // namespace quillstead::file_io
