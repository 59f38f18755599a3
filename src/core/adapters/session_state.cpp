#include "adapters/session_state.hpp"

#include "util/file_io.hpp"
#include "util/file_lock.hpp"
#include "util/json_text.hpp"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

// Every step below the temporary directory goes through descriptors opened
// without following links, so a link planted by someone else can neither
// redirect a read nor a write. Links above it (TMPDIR itself) are the user's
// own choice and are followed.

namespace quillstead::adapters {

namespace {

using file_io::FileDescriptor;
using nlohmann::json;

// ---- the record's text form ----

constexpr std::string_view k_prompt_count = "prompt_count";
constexpr std::string_view k_lock_suffix = ".lock";
constexpr std::string_view k_temporary_suffix = ".tmp";
constexpr std::string_view k_state_suffix = ".json";
// A session whose record was not stored for this long is over: its files go.
constexpr std::chrono::hours k_stale_after{7 * 24};
// How often the sessions folder is looked through for them.
constexpr std::chrono::hours k_sweep_interval{24};
constexpr std::string_view k_sweep_stamp = ".last-sweep";
// However busy the session, no run waits longer than this in all.
constexpr std::chrono::seconds k_longest_lock_wait{30};
constexpr std::string_view k_last_injected_at = "last_injected_at";

// A non-negative integer that fits 32 bits. Written with a minus sign or a
// fraction or exponent it never is, not even "-0" or "1.0".
std::optional<std::uint32_t> as_prompt_number(const json& value) {
  if (!value.is_number_unsigned()) {
    return std::nullopt;
  }
  const auto number = value.get<std::uint64_t>();
  if (number > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(number);
}

bool read_injections(json& value, SessionState& state) {
  if (!value.is_object()) {
    return false;
  }
  for (auto& [key, number] : value.items()) {
    auto prompt = as_prompt_number(number);
    if (!prompt) {
      return false;
    }
    state.last_injected_at.emplace(key, *prompt);
  }
  return true;
}

// ---- where the file lives ----

std::filesystem::path temporary_directory() {
  const char* configured = std::getenv("TMPDIR");
  // An empty TMPDIR would put the state in whatever the current directory is.
  if (configured == nullptr || *configured == '\0') {
    return "/tmp";
  }
  return configured;
}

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

// ---- trusting the folders and the file ----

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

FileDescriptor open_private_folder(int parent, const std::string& name, bool create) {
  if (create && ::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) {
    return {};
  }
  FileDescriptor folder(
      ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (!folder.valid() || ::fstat(folder.get(), &status) != 0 || !owned_by_us(status) ||
      !made_private(folder.get(), status)) {
    return {};
  }
  return folder;
}

FileDescriptor open_sessions_folder(const StateLocation& where, bool create) {
  if (create) {
    std::error_code ignored;
    std::filesystem::create_directories(where.base, ignored);
  }
  const FileDescriptor base(::open(where.base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!base.valid()) {
    return {};
  }
  const FileDescriptor app = open_private_folder(base.get(), where.app_folder, create);
  if (!app.valid()) {
    return {};
  }
  return open_private_folder(app.get(), where.sessions_folder, create);
}

// A missing target is fine; a link or another user's file is left alone.
bool may_replace(int folder, const std::string& name) {
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT;
  }
  return !S_ISLNK(status.st_mode) && owned_by_us(status);
}

// ---- taking turns ----

// What identifies one version of the state file: each store renames a new
// file over it. The inode alone does not: the file system hands the inode that
// a store freed to the next store's file, so two stores between two looks can
// leave the same number; the time of the last write tells them apart.
struct StateVersion {
  ino_t inode = 0;
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  bool operator==(const StateVersion&) const = default;
};

std::optional<StateVersion> state_version(int folder, const std::string& name) {
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::nullopt;
  }
  return StateVersion{status.st_ino, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

enum class Turn { taken, timed_out, unlockable };

// Sleeps in the kernel, which hands the lock to one waiter at a time, and
// looks at the session once per `wait`: a run that stored the record in that
// time starts the wait afresh, so a queue of parallel tool calls is served in
// full however slow the machine. A `wait` without a store (a stuck run holds
// the lock), or a session busy for longer than any tool should wait, sends
// the waiter on without its turn.
Turn wait_for_turn(int folder, const std::string& state_name, int lock_file,
                   std::chrono::milliseconds wait) {
  const auto last_chance = std::chrono::steady_clock::now() + k_longest_lock_wait;
  auto seen = state_version(folder, state_name);
  for (;;) {
    auto locked = file_io::lock_exclusively(lock_file, wait);
    if (locked) {
      return Turn::taken;
    }
    if (locked.error().reason != file_io::LockError::Reason::timed_out) {
      return Turn::unlockable;
    }
    const auto version = state_version(folder, state_name);
    if (version == seen || std::chrono::steady_clock::now() >= last_chance) {
      return Turn::timed_out;
    }
    seen = version;
  }
}

// Opens the session's lock file, creating it when missing; nothing when it is
// not a regular file of the user's own.
FileDescriptor open_lock_file(int folder, const std::string& name) {
  // Non-blocking, so that a pipe in the lock file's place cannot stall the hook.
  FileDescriptor lock_file(
      ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
  struct stat status {};
  if (!lock_file.valid() || ::fstat(lock_file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      !owned_by_us(status)) {
    return {};
  }
  return lock_file;
}

// A folder that holds records gets the sweep's stamp with its first record,
// so that the first sweep comes a day later.
void stamp_new_folder(int folder) {
  struct stat status {};
  const std::string stamp(k_sweep_stamp);
  if (::fstatat(folder, stamp.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
    ::close(::openat(folder, stamp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     0600));
  }
}

// ---- storing in turn ----

// Under the session's lock no other run writes its record, so the temporary
// file can have a fixed name: one left by a run killed before its rename is
// simply replaced by the next run of the session. Nothing when the name would
// be too long; the caller then stores as an unlocked run does.
std::optional<bool> store_in_turn(int folder, const std::string& name, const std::string& text) {
  const std::string temporary = "." + name + std::string(k_temporary_suffix);
  if (temporary.size() > NAME_MAX) {
    return std::nullopt;
  }
  if (::unlinkat(folder, temporary.c_str(), 0) != 0 && errno != ENOENT) {
    return false;
  }
  FileDescriptor file(::openat(folder, temporary.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  const bool stored = file.valid() && file_io::write_all(file.get(), text) && file.close() &&
                      ::renameat(folder, temporary.c_str(), folder, name.c_str()) == 0;
  if (!stored) {
    ::unlinkat(folder, temporary.c_str(), 0);
  }
  return stored;
}

// ---- removing old sessions ----

using Clock = std::chrono::system_clock;

Clock::time_point modified(const struct stat& status) {
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
      std::chrono::seconds(status.st_mtim.tv_sec) +
      std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
}

// A regular file of the user's own, the name not followed if it is a link.
std::optional<struct stat> own_file(int folder, const std::string& name) {
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(status.st_mode) || !owned_by_us(status)) {
    return std::nullopt;
  }
  return status;
}

bool is_stale(const struct stat& status, Clock::time_point now) {
  return modified(status) < now - k_stale_after;
}

void remove_own_file(int folder, const std::string& name) {
  if (own_file(folder, name)) {
    ::unlinkat(folder, name.c_str(), 0);
  }
}

bool has_suffix(std::string_view name, std::string_view suffix) {
  return name.size() > suffix.size() && name.ends_with(suffix);
}

// Claims the day's sweep: the stamp's time is the last sweep's. Holds the
// stamp's lock while sweeping, so that runs finishing together sweep once.
// Nothing when the last sweep was within the day, when another run sweeps, or
// when there is no stamp (the first record stored in a folder makes it).
FileDescriptor claim_sweep(int folder, Clock::time_point now) {
  const std::string stamp(k_sweep_stamp);
  const auto due = [&](const struct stat& status) {
    return modified(status) <= now - k_sweep_interval || modified(status) > now;
  };
  if (const auto status = own_file(folder, stamp); !status || !due(*status)) {
    return {};
  }
  FileDescriptor file(
      ::openat(folder, stamp.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  if (!file.valid() || !file_io::lock_exclusively(file.get(), std::chrono::milliseconds(0)) ||
      ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || !owned_by_us(status) ||
      !due(status) || ::futimens(file.get(), nullptr) != 0) {
    return {};
  }
  return file;
}

// Removes a session whose record is older than the limit, or missing while
// the lock file is: under the session's lock, so that no run of the session
// is between reading and storing, the record, its temporary file, then the
// lock file itself. A run waiting for that lock file takes a new one.
void remove_session(int folder, const std::string& state_name, Clock::time_point now) {
  const std::string lock_name = state_name + std::string(k_lock_suffix);
  const auto lock_status = own_file(folder, lock_name);
  const auto untouched = [&] {
    const auto state = own_file(folder, state_name);
    return !state || is_stale(*state, now);
  };
  if (!lock_status || !is_stale(*lock_status, now) || !untouched()) {
    return;
  }
  const FileDescriptor lock_file(
      ::openat(folder, lock_name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!lock_file.valid() || !file_io::still_named(folder, lock_name, lock_file.get()) ||
      !file_io::lock_exclusively(lock_file.get(), std::chrono::milliseconds(0)) || !untouched()) {
    return;
  }
  remove_own_file(folder, state_name);
  remove_own_file(folder, "." + state_name + std::string(k_temporary_suffix));
  remove_own_file(folder, lock_name);
}

std::vector<std::string> names_in(int folder) {
  std::vector<std::string> names;
  const int listing_fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = listing_fd < 0 ? nullptr : ::fdopendir(listing_fd);
  if (listing == nullptr) {
    if (listing_fd >= 0) {
      ::close(listing_fd);
    }
    return names;
  }
  while (const dirent* entry = ::readdir(listing)) {
    names.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  return names;
}

// The session a state file or a temporary file belongs to, when it has a
// lock file: that session is removed as a whole, or not at all.
bool has_lock_file(int folder, const std::string& name) {
  std::string state_name = name;
  if (name.starts_with('.') && has_suffix(name, k_temporary_suffix)) {
    state_name = name.substr(1, name.size() - 1 - k_temporary_suffix.size());
  }
  return has_suffix(state_name, k_state_suffix) &&
         own_file(folder, state_name + std::string(k_lock_suffix)).has_value();
}

void sweep(int folder, Clock::time_point now) {
  const std::string lock_suffix = std::string(k_state_suffix) + std::string(k_lock_suffix);
  for (const std::string& name : names_in(folder)) {
    if (has_suffix(name, lock_suffix)) {
      remove_session(folder, name.substr(0, name.size() - k_lock_suffix.size()), now);
      continue;
    }
    const bool state_or_leftover = has_suffix(name, k_state_suffix) ||
                                   (name.starts_with('.') && has_suffix(name, k_temporary_suffix));
    if (!state_or_leftover || has_lock_file(folder, name)) {
      continue;
    }
    if (const auto status = own_file(folder, name); status && is_stale(*status, now)) {
      ::unlinkat(folder, name.c_str(), 0);
    }
  }
}

} // namespace

std::optional<SessionState> parse_session_state(std::string_view text) {
  auto document = json_text::parse_json_without_repeated_keys(text);
  if (!document || !document->is_object()) {
    return std::nullopt;
  }
  SessionState state;
  if (auto count = document->find(k_prompt_count); count != document->end()) {
    auto number = as_prompt_number(*count);
    if (!number) {
      return std::nullopt;
    }
    state.prompt_count = *number;
  }
  if (auto injections = document->find(k_last_injected_at); injections != document->end()) {
    if (!read_injections(*injections, state)) {
      return std::nullopt;
    }
  }
  return state;
}

std::optional<std::string> encode_session_state(const SessionState& state) {
  std::string text = "{\"prompt_count\":";
  text += std::to_string(state.prompt_count);
  text += ",\"last_injected_at\":{";
  bool first = true;
  for (const auto& [key, prompt] : state.last_injected_at) {
    if (!first) {
      text += ',';
    }
    first = false;
    auto quoted = json_text::json_string(key);
    if (!quoted) {
      return std::nullopt;
    }
    text += *quoted;
    text += ':';
    text += std::to_string(prompt);
  }
  text += "}}";
  return text;
}

std::filesystem::path sessions_folder() {
  return temporary_directory() / "quillstead" / "sessions";
}

std::filesystem::path session_state_path(std::string_view session_id) {
  std::string file_name{session_id};
  file_name += std::string(k_state_suffix);
  return sessions_folder() / file_name;
}

std::optional<SessionState> load_session_state(const std::filesystem::path& file) {
  const auto where = locate(file);
  if (!where) {
    return std::nullopt;
  }
  const FileDescriptor folder = open_sessions_folder(*where, false);
  if (!folder.valid()) {
    return std::nullopt;
  }
  // Non-blocking, so that a pipe in the file's place cannot stall the hook.
  const FileDescriptor state_file(::openat(folder.get(), where->file_name.c_str(),
                                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  if (!state_file.valid() || ::fstat(state_file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      !owned_by_us(status)) {
    return std::nullopt;
  }
  std::string text;
  if (!file_io::read_all(state_file.get(), text)) {
    return std::nullopt;
  }
  return parse_session_state(text);
}

bool store_session_state(const std::filesystem::path& file, const SessionState& state) {
  return store_session_state(file, state, SessionStateLock{});
}

bool store_session_state(const std::filesystem::path& file, const SessionState& state,
                         const SessionStateLock& lock) {
  const auto where = locate(file);
  if (!where) {
    return false;
  }
  const FileDescriptor folder = open_sessions_folder(*where, true);
  const auto text = encode_session_state(state);
  if (!folder.valid() || !text || !may_replace(folder.get(), where->file_name)) {
    return false;
  }
  std::optional<bool> stored;
  if (lock.held()) {
    stored = store_in_turn(folder.get(), where->file_name, *text);
  }
  if (!stored) {
    // Runs that hold no lock may store at once, so no run may take a temporary
    // file it finds for a leftover: it may be another run's, about to be renamed.
    stored =
        file_io::write_file_atomically_at(folder.get(), where->file_name, *text,
                                          {.remove_leftovers = false, .keep_attributes = false})
            .has_value();
  }
  if (*stored) {
    stamp_new_folder(folder.get());
  }
  return *stored;
}

std::optional<SessionStateLock> lock_session_state(const std::filesystem::path& file,
                                                   std::chrono::milliseconds wait) {
  const auto where = locate(file);
  if (!where) {
    return SessionStateLock{};
  }
  const FileDescriptor folder = open_sessions_folder(*where, true);
  if (!folder.valid()) {
    return SessionStateLock{};
  }
  const std::string name = where->file_name + std::string(k_lock_suffix);
  for (;;) {
    FileDescriptor lock_file = open_lock_file(folder.get(), name);
    if (!lock_file.valid()) {
      return SessionStateLock{};
    }
    switch (wait_for_turn(folder.get(), where->file_name, lock_file.get(), wait)) {
    case Turn::taken:
      break;
    case Turn::timed_out:
      return std::nullopt;
    case Turn::unlockable:
      return SessionStateLock{};
    }
    // The clean-up of old sessions removes a lock file while holding it; the
    // run that gets that file's lock next takes the new one instead.
    if (file_io::still_named(folder.get(), name, lock_file.get())) {
      return SessionStateLock(std::move(lock_file));
    }
  }
}

void remove_stale_sessions(const std::filesystem::path& folder) {
  const auto where = locate(folder / std::string(k_sweep_stamp));
  if (!where) {
    return;
  }
  const FileDescriptor sessions = open_sessions_folder(*where, false);
  if (!sessions.valid()) {
    return;
  }
  const auto now = Clock::now();
  if (const FileDescriptor claimed = claim_sweep(sessions.get(), now); claimed.valid()) {
    sweep(sessions.get(), now);
  }
}

} // namespace quillstead::adapters
