#include "adapters/session_file.hpp"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

// Every step below the temporary directory goes through descriptors opened
// without following links, so a link planted by someone else can neither
// redirect a read nor a write. Links above it (TMPDIR itself) are the user's
// own choice and are followed.

namespace quillstead::adapters {

namespace {

class Descriptor {
public:
  Descriptor() = default;
  explicit Descriptor(int fd) : m_fd(fd) {}
  Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(m_fd, other.m_fd);
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { close(); }

  bool valid() const { return m_fd >= 0; }
  int get() const { return m_fd; }

  // False when closing reports an error (a write that did not reach the file).
  bool close() {
    const int fd = std::exchange(m_fd, -1);
    return fd < 0 || ::close(fd) == 0;
  }

private:
  int m_fd = -1;
};

// The temporary directory, the two folders below it and the file name.
struct StateLocation {
  std::filesystem::path base;
  std::string app_folder;
  std::string sessions_folder;
  std::string file_name;
};

bool usable_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('\0') == std::string_view::npos;
}

std::optional<StateLocation> locate(const std::filesystem::path& file) {
  const auto sessions = file.parent_path();
  const auto app = sessions.parent_path();
  StateLocation where{app.parent_path(), app.filename().string(), sessions.filename().string(),
                      file.filename().string()};
  if (where.base.empty()) {
    where.base = ".";
  }
  if (!usable_name(where.app_folder) || !usable_name(where.sessions_folder) ||
      !usable_name(where.file_name) || where.base.native().find('\0') != std::string::npos) {
    return std::nullopt;
  }
  return where;
}

bool owned_by_us(const struct stat& status) {
  return status.st_uid == ::geteuid();
}

// A folder of ours that others may change (a 0777 one, say) would let them swap
// what lies inside, so its bits for group and others are cleared first, on the
// open descriptor, so that the folder checked is the folder changed. The
// owner's own bits are left as they are.
bool made_private(int folder, const struct stat& status) {
  const mode_t others = S_IRWXG | S_IRWXO;
  return (status.st_mode & others) == 0 || ::fchmod(folder, status.st_mode & S_IRWXU) == 0;
}

Descriptor open_private_folder(int parent, const std::string& name, bool create) {
  if (create && ::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) {
    return {};
  }
  Descriptor folder(
      ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (!folder.valid() || ::fstat(folder.get(), &status) != 0 || !owned_by_us(status) ||
      !made_private(folder.get(), status)) {
    return {};
  }
  return folder;
}

Descriptor open_sessions_folder(const StateLocation& where, bool create) {
  if (create) {
    std::error_code ignored;
    std::filesystem::create_directories(where.base, ignored);
  }
  Descriptor base(::open(where.base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!base.valid()) {
    return {};
  }
  const Descriptor app = open_private_folder(base.get(), where.app_folder, create);
  if (!app.valid()) {
    return {};
  }
  return open_private_folder(app.get(), where.sessions_folder, create);
}

std::optional<std::string> read_all(int fd) {
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0) {
      return text;
    }
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return std::nullopt;
    }
    text.append(buffer, static_cast<std::size_t>(count));
  }
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t count = ::write(fd, text.data(), text.size());
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

// A file of our own that nobody else can have opened: created exclusively, under
// a name no other run uses at the same time.
std::pair<Descriptor, std::string> create_temporary_file(int folder) {
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name = ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(ticks) + "-" +
                       std::to_string(attempt);
    Descriptor file(
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file.valid()) {
      return {std::move(file), std::move(name)};
    }
    if (errno != EEXIST) {
      break;
    }
  }
  return {};
}

// A missing target is fine; a link or another user's file is left alone.
bool may_replace(int folder, const std::string& name) {
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT;
  }
  return !S_ISLNK(status.st_mode) && owned_by_us(status);
}

} // namespace

std::optional<SessionState> load_session_state(const std::filesystem::path& file) {
  const auto where = locate(file);
  if (!where) {
    return std::nullopt;
  }
  const Descriptor folder = open_sessions_folder(*where, false);
  if (!folder.valid()) {
    return std::nullopt;
  }
  // Non-blocking, so that a pipe in the file's place cannot stall the hook.
  const Descriptor state_file(::openat(folder.get(), where->file_name.c_str(),
                                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  if (!state_file.valid() || ::fstat(state_file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      !owned_by_us(status)) {
    return std::nullopt;
  }
  const auto text = read_all(state_file.get());
  if (!text) {
    return std::nullopt;
  }
  return parse_session_state(*text);
}

bool store_session_state(const std::filesystem::path& file, const SessionState& state) {
  const auto where = locate(file);
  if (!where) {
    return false;
  }
  const Descriptor folder = open_sessions_folder(*where, true);
  const auto text = encode_session_state(state);
  if (!folder.valid() || !text || !may_replace(folder.get(), where->file_name)) {
    return false;
  }
  auto [temporary, temporary_name] = create_temporary_file(folder.get());
  if (!temporary.valid()) {
    return false;
  }
  const bool written = write_all(temporary.get(), *text) && temporary.close();
  if (written && ::renameat(folder.get(), temporary_name.c_str(), folder.get(),
                            where->file_name.c_str()) == 0) {
    return true;
  }
  ::unlinkat(folder.get(), temporary_name.c_str(), 0);
  return false;
}

} // namespace quillstead::adapters
