#pragma once

// What the hook remembers of one agent session between its runs: the record,
// its text form, the file that holds it under the temporary directory, loading
// and storing that file, and the lock that makes runs of one session take turns. The file lives in
// a shared temporary directory, so neither it nor its two folders is trusted when it is a symbolic
// link or belongs to another user, and the two folders are made private to
// their owner before anything in them is used.

#include "util/file_io.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quillstead::adapters {

// The record of one agent session. A default-constructed state is the fresh
// one: no prompts seen, nothing mentioned.
struct SessionState {
  std::uint32_t prompt_count = 0;
  // Standard id, or "skill:" and the skill's registered name, to the prompt
  // number of its latest mention. Ascending byte order of the keys.
  std::map<std::string, std::uint32_t, std::less<>> last_injected_at;

  friend bool operator==(const SessionState&, const SessionState&) = default;
};

// Reads a state file's text. Nothing when it is not one JSON object, when a key
// repeats anywhere in it, or when a field has the wrong type or a number that is
// not a non-negative 32-bit integer. Missing fields read as in the fresh state.
std::optional<SessionState> parse_session_state(std::string_view text);

// The compact form stored on disk: "prompt_count" then "last_injected_at", keys
// ascending, no trailing newline. Nothing when a key is not valid UTF-8.
std::optional<std::string> encode_session_state(const SessionState& state);

// The temporary directory ($TMPDIR, else /tmp), then quillstead/sessions.
std::filesystem::path sessions_folder();

// sessions_folder(), then <id>.json.
std::filesystem::path session_state_path(std::string_view session_id);

// The state stored at `file` (a path of the form session_state_path gives), or
// nothing when it is missing, unreadable or invalid, or not to be trusted.
std::optional<SessionState> load_session_state(const std::filesystem::path& file);

class SessionStateLock;

// Replaces the state at `file` through a temporary file renamed over it, creating
// missing folders (the two nearest with mode 0700). Returns false, having written
// nothing, where loading would not trust the file, or on any failure. Runs of
// one session that hold no lock may store at once: the last rename wins, and
// none removes another's temporary file.
bool store_session_state(const std::filesystem::path& file, const SessionState& state);

// The same for the run that holds the session's `lock`: no other run is
// writing, so the temporary file ".<id>.json.tmp" that a run killed before its
// rename left behind is replaced. Without a held lock, as above. Either way
// the first record stored in the folder makes the stamp remove_stale_sessions
// goes by.
bool store_session_state(const std::filesystem::path& file, const SessionState& state,
                         const SessionStateLock& lock);

// Held by one run from reading a session's state to storing it again: an agent
// tool runs the hooks of parallel tool calls at the same time, and two runs
// that both read the old state would both give the same standard. Released
// when it goes away. A lock that holds nothing stands for a run that could not
// lock at all and goes on unlocked.
class SessionStateLock {
public:
  // Holds nothing: where no lock can be had at all.
  SessionStateLock() = default;
  explicit SessionStateLock(file_io::FileDescriptor fd) : m_fd(std::move(fd)) {}

  bool held() const { return m_fd.valid(); }

private:
  file_io::FileDescriptor m_fd;
};

// Takes the lock of the session whose state is at `file`: an empty file beside
// it, named like it with ".lock" added, created (with the folders, as storing
// does) when missing and kept afterwards. The run sleeps until the lock is
// its turn, looking at the session once per `wait`. Nothing when it saw no
// store of the session's record during a whole `wait` (so between one and two
// `wait`s after the last store it saw) while another run held the lock, or
// when the session stayed busy for more than thirty seconds in all. Where no
// lock can be had at all (folders that storing would not trust, a sessions
// folder that cannot be written, a lock file that is not a regular file of the
// user's own, a file system without locks) the lock holds nothing: loading and
// storing then refuse or fail by themselves, as they would anyway.
std::optional<SessionStateLock> lock_session_state(const std::filesystem::path& file,
                                                   std::chrono::milliseconds wait);

// Removes the sessions untouched for seven days from `folder` (a path of the
// form sessions_folder gives): the record, its lock file and a temporary file
// left beside them, when the record was not stored for seven days (or is
// missing and the lock file is that old), and state or temporary files of
// that age without a lock file. Looks at most once a day (the mtime of the
// folder's ".last-sweep" says when it last did; storing the first record in a
// folder makes it), only at regular files of the user's own, never through a
// link, and never at a session whose lock another run holds. Costs a directory
// listing once a day and a look at the stamp otherwise.
void remove_stale_sessions(const std::filesystem::path& folder);

} // namespace quillstead::adapters
