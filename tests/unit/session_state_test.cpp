/*
 * Checks the adapter that keeps one session's state, a prompt count and a map from keys to prompt
 * numbers, as JSON text in a per-session file. Parsing and encoding are tested as plain text
 * functions first, then the choice of path, then loading and storing through the SessionFile
 * fixture, whose fresh mkdtemp root is removed after each test. Storing creates private folders
 * and a `.last-sweep` stamp beside the records. Locking uses a `<record>.lock` file beside the
 * record, and only the store overload that takes a held lock replaces a leftover temporary file.
 * StaleSessions builds on SessionFile to age files and check what the daily sweep removes.
 */
#include "adapters/session_state.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quillstead::adapters {
namespace {

namespace fs = std::filesystem;

// Builds an expected SessionState. The map's std::less<> orders keys by byte value, so expected
// and parsed maps compare equal whatever order the text lists the keys in.
SessionState state_of(std::uint32_t count, std::map<std::string, std::uint32_t, std::less<>> map) {
  return SessionState{count, std::move(map)};
}

// ---- the state file's text ----

TEST(ParseSessionState, reads_both_fields_with_whitespace_and_unknown_keys) {
  // Unknown keys are skipped, with values of any JSON kind, and white space may sit around every
  // token. 4294967295, the largest 32-bit count, is accepted, and the map's keys come out sorted
  // regardless of their order in the text.
  const auto state = parse_session_state(
      " {\n \"note\": {\"x\": [1, -2.5, null]},\n \"last_injected_at\" : {\"b\": 2, \"a\": 0},"
      " \"prompt_count\": 4294967295 } \n");
  ASSERT_TRUE(state);
  EXPECT_EQ(*state, state_of(4294967295u, {{"a", 0}, {"b", 2}}));
}

// Each field defaults on its own: an absent count reads as 0 and an absent map as empty, so `{}`
// equals a default SessionState.
TEST(ParseSessionState, missing_fields_read_as_fresh) {
  EXPECT_EQ(parse_session_state("{}"), SessionState{});
  EXPECT_EQ(parse_session_state("{\"last_injected_at\":{\"a\":2}}"), state_of(0, {{"a", 2}}));
  EXPECT_EQ(parse_session_state("{\"prompt_count\":7}"), state_of(7, {}));
}

// Each parameter is a text that must yield no state at all, not a partial or default one.
class ParseSessionStateRejects : public ::testing::TestWithParam<std::string> {};

TEST_P(ParseSessionStateRejects, gives_no_state) {
  EXPECT_EQ(parse_session_state(GetParam()), std::nullopt);
}

// Counts must be plain non-negative integers within 32 bits: -0, 1.0 and 1e2 are refused though
// their values are whole, and 4294967296 is one past the largest. A map value as large as the
// 64-bit maximum is refused too. The last text is built with length 19, so the NUL after the
// 18-byte object is part of the input and must make it fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseSessionStateRejects,
    ::testing::Values("", "not json", "[]", "3", "null", "\"text\"", "{\"prompt_count\":1} x",
                      "{\"prompt_count\":1", "{\"prompt_count\":-1}", "{\"prompt_count\":-0}",
                      "{\"prompt_count\":1.0}", "{\"prompt_count\":1e2}",
                      "{\"prompt_count\":4294967296}", "{\"prompt_count\":\"1\"}",
                      "{\"prompt_count\":null}", "{\"last_injected_at\":[]}",
                      "{\"last_injected_at\":null}", "{\"last_injected_at\":{\"a\":-1}}",
                      "{\"last_injected_at\":{\"a\":\"1\"}}",
                      "{\"last_injected_at\":{\"a\":18446744073709551615}}",
                      // A key given twice, at any depth.
                      "{\"prompt_count\":1,\"prompt_count\":2}",
                      "{\"last_injected_at\":{\"a\":1,\"a\":1}}", "{\"note\":{\"x\":1,\"x\":2}}",
                      "{\"note\":[{\"x\":1,\"x\":2}]}", "{\"note\":1,\"note\":1}",
                      // Not UTF-8, and a byte-order mark, which JSON does not have.
                      std::string("{\"last_injected_at\":{\"\xC3\":1}}"),
                      std::string("\xEF\xBB\xBF{}"), std::string("{\"prompt_count\":1}\0", 19)));

// Repeats are tracked per object. The top level, the object under `a` and last_injected_at are
// three different objects, so each may hold its own `a`; the `a` nested under the unknown key is
// ignored.
TEST(ParseSessionState, same_key_in_different_objects_is_no_repeat) {
  EXPECT_EQ(parse_session_state("{\"a\":{\"a\":1},\"last_injected_at\":{\"a\":1}}"),
            state_of(0, {{"a", 1}}));
}

// Keys are sorted by unsigned byte: `skill:` precedes `small` because `k` sorts before `m`, and
// the key starting with byte 0xC3 sorts after both ASCII keys. The count is written before the
// map.
TEST(EncodeSessionState, writes_count_first_and_keys_in_ascending_byte_order) {
  const SessionState state = state_of(
      3, {{"small-focused-units", 1}, {"skill:atomic-commits", 3}, {"\xC3\xA9t\xC3\xA9", 2}});
  EXPECT_EQ(encode_session_state(state),
            "{\"prompt_count\":3,\"last_injected_at\":{\"skill:atomic-commits\":3,"
            "\"small-focused-units\":1,\"\xC3\xA9t\xC3\xA9\":2}}");
}

// Quote, backslash and line feed in a key are escaped so the output is valid JSON, and parsing it
// back gives the same state. encode returns an optional, hence the dereference.
TEST(EncodeSessionState, writes_the_fresh_state_and_escapes_keys) {
  EXPECT_EQ(encode_session_state(SessionState{}), "{\"prompt_count\":0,\"last_injected_at\":{}}");
  const SessionState odd = state_of(1, {{"a\"b\\c\nd", 1}});
  const auto text = encode_session_state(odd);
  EXPECT_EQ(text, "{\"prompt_count\":1,\"last_injected_at\":{\"a\\\"b\\\\c\\nd\":1}}");
  EXPECT_EQ(parse_session_state(*text), odd);
}

// A key that is not valid UTF-8 makes the whole encoding fail, rather than producing text that the
// parser would refuse.
TEST(EncodeSessionState, gives_nothing_for_a_key_that_is_not_utf8) {
  EXPECT_EQ(encode_session_state(state_of(1, {{"\xFF", 1}})), std::nullopt);
}

// ---- where the state lives ----

class TmpdirOverride {
public:
  // Sets TMPDIR for the scope, or unsets it when given null, and remembers any earlier value so
  // the destructor can restore the environment.
  explicit TmpdirOverride(const char* value) {
    if (const char* old = std::getenv("TMPDIR")) {
      m_old = old;
    }
    if (value) {
      ::setenv("TMPDIR", value, 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  // Restores the earlier value, or unsets TMPDIR when there was none, so later tests see the
  // process's own setting.
  ~TmpdirOverride() {
    if (m_old) {
      ::setenv("TMPDIR", m_old->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

private:
  // Empty when TMPDIR was unset at construction.
  std::optional<std::string> m_old;
};

// The path is <TMPDIR>/quillstead/sessions/<id>.json. An unset or empty TMPDIR falls back to /tmp,
// and an id containing a dot keeps it, giving `a.b.json`.
TEST(SessionStatePath, follows_tmpdir_else_uses_tmp) {
  {
    TmpdirOverride tmpdir("/var/scratch");
    EXPECT_EQ(session_state_path("s1"), fs::path("/var/scratch/quillstead/sessions/s1.json"));
  }
  {
    TmpdirOverride tmpdir(nullptr);
    EXPECT_EQ(session_state_path("s1"), fs::path("/tmp/quillstead/sessions/s1.json"));
  }
  {
    // Empty would mean the current directory, i.e. the repository.
    TmpdirOverride tmpdir("");
    EXPECT_EQ(session_state_path("a.b"), fs::path("/tmp/quillstead/sessions/a.b.json"));
  }
}

// ---- the state file on disk ----

class SessionFile : public ::testing::Test {
protected:
  SessionFile() {
    // mkdtemp rewrites the XXXXXX in place, so afterwards `pattern` holds the created folder's
    // name. On failure the root stays empty, which the first store test asserts against.
    std::string pattern = (fs::temp_directory_path() / "quillstead-session-state-XXXXXX").string();
    m_root = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
  }
  ~SessionFile() override {
    // The error_code overload keeps teardown from throwing when the root is empty or already gone.
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }

  // Mirrors the quillstead/sessions layout that session_state_path builds, but under the test's
  // own root.
  fs::path sessions() const { return m_root / "quillstead" / "sessions"; }
  fs::path state_file() const { return sessions() / "s1.json"; }

  // Reads the whole file as bytes; a missing file reads as an empty string.
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  fs::path m_root;
  // One shared sample state: count 2 and two keys, one of them containing a colon.
  const SessionState m_state = state_of(2, {{"a", 1}, {"skill:b", 2}});
};

TEST_F(SessionFile, store_creates_private_folders_and_writes_the_compact_form) {
  ASSERT_FALSE(m_root.empty());
  // Loading before anything was stored gives nothing.
  EXPECT_EQ(load_session_state(state_file()), std::nullopt);
  EXPECT_TRUE(store_session_state(state_file(), m_state));
  // The stored text is the compact form, with no spaces.
  EXPECT_EQ(read(state_file()),
            "{\"prompt_count\":2,\"last_injected_at\":{\"a\":1,\"skill:b\":2}}");
  EXPECT_EQ(load_session_state(state_file()), m_state);
  for (const fs::path& folder : {m_root / "quillstead", sessions()}) {
    struct stat status {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    // Masking with 0077 checks that neither group nor others have any bit set on either folder.
    EXPECT_EQ(status.st_mode & 0077, 0u) << folder;
  }
  // Nothing but the state file and the sweep's stamp is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(sessions()), fs::directory_iterator()), 2);
  EXPECT_TRUE(fs::is_regular_file(sessions() / ".last-sweep"));
}

TEST_F(SessionFile, folders_open_to_others_are_made_private_before_use) {
  // Masks with 07777 so the setuid, setgid and sticky bits are compared too, not only the
  // permission bits.
  const auto mode_of = [](const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
  };
  // Opens the top folder to everyone and gives the sessions folder the setgid bit, 02755.
  const auto open_up = [&] {
    ASSERT_EQ(::chmod((m_root / "quillstead").c_str(), 0777), 0);
    ASSERT_EQ(::chmod(sessions().c_str(), 02755), 0);
  };
  ASSERT_TRUE(store_session_state(state_file(), m_state));
  open_up();
  // Loading alone already tightens both folders to 0700, clearing the setgid bit as well.
  EXPECT_EQ(load_session_state(state_file()), m_state);
  EXPECT_EQ(mode_of(m_root / "quillstead"), 0700u);
  EXPECT_EQ(mode_of(sessions()), 0700u);

  open_up();
  // Storing tightens them in the same way.
  EXPECT_TRUE(store_session_state(state_file(), SessionState{}));
  EXPECT_EQ(mode_of(m_root / "quillstead"), 0700u);
  EXPECT_EQ(mode_of(sessions()), 0700u);

  // The owner's own bits are the owner's choice.
  ASSERT_EQ(::chmod(sessions().c_str(), 0577), 0);
  // Group and other bits are cleared but the owner's r-x stays, so 0577 becomes 0500, and the
  // folder can still be read for the load.
  EXPECT_EQ(load_session_state(state_file()), SessionState{});
  EXPECT_EQ(mode_of(sessions()), 0500u);
}

TEST_F(SessionFile, store_creates_a_missing_temporary_directory) {
  const fs::path file = m_root / "made" / "here" / "quillstead" / "sessions" / "s1.json";
  // Store creates every missing folder on the way, not only the last two.
  EXPECT_TRUE(store_session_state(file, m_state));
  EXPECT_EQ(load_session_state(file), m_state);
}

TEST_F(SessionFile, invalid_content_loads_as_nothing_and_is_replaced) {
  fs::create_directories(sessions());
  // An unparsable record reads as absent, and storing then overwrites it rather than failing.
  write(state_file(), "{\"prompt_count\":-1}");
  EXPECT_EQ(load_session_state(state_file()), std::nullopt);
  EXPECT_TRUE(store_session_state(state_file(), m_state));
  EXPECT_EQ(load_session_state(state_file()), m_state);
}

TEST_F(SessionFile, linked_state_file_is_neither_read_nor_written) {
  fs::create_directories(sessions());
  const fs::path elsewhere = m_root / "elsewhere.json";
  write(elsewhere, "{\"prompt_count\":9}");
  // A symlink at the record's name is refused both ways: load gives nothing, store fails, the link
  // stays a link and its target keeps its text.
  fs::create_symlink(elsewhere, state_file());
  EXPECT_EQ(load_session_state(state_file()), std::nullopt);
  EXPECT_FALSE(store_session_state(state_file(), m_state));
  EXPECT_TRUE(fs::is_symlink(state_file()));
  EXPECT_EQ(read(elsewhere), "{\"prompt_count\":9}");
}

TEST_F(SessionFile, linked_folders_are_neither_read_nor_written) {
  const fs::path real = m_root / "real";
  fs::create_directories(real / "sessions");
  write(real / "sessions" / "s1.json", "{\"prompt_count\":9}");
  // With the top folder a link, both loading and storing refuse.
  fs::create_symlink(real, m_root / "quillstead");
  EXPECT_EQ(load_session_state(state_file()), std::nullopt);
  EXPECT_FALSE(store_session_state(state_file(), m_state));

  fs::remove(m_root / "quillstead");
  fs::create_directories(m_root / "quillstead");
  // Now only the sessions folder is a link; again both refuse, and the file behind the link keeps
  // its text.
  fs::create_symlink(real / "sessions", sessions());
  EXPECT_EQ(load_session_state(state_file()), std::nullopt);
  EXPECT_FALSE(store_session_state(state_file(), m_state));
  EXPECT_EQ(read(real / "sessions" / "s1.json"), "{\"prompt_count\":9}");
}

TEST_F(SessionFile, files_and_folders_of_another_user_are_neither_read_nor_written) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to give files away";
  }
  // uid 65534 serves as another user here. Ownership of the record, then of the sessions folder,
  // is handed to it.
  const uid_t nobody = 65534;
  // The result is not checked here; the final comparison shows that this store did write.
  store_session_state(state_file(), m_state);
  ASSERT_EQ(::chown(state_file().c_str(), nobody, nobody), 0);
  EXPECT_EQ(load_session_state(state_file()), std::nullopt);
  EXPECT_FALSE(store_session_state(state_file(), SessionState{}));
  // Ownership goes back to root, so the next check tests only the folder's owner.
  ASSERT_EQ(::chown(state_file().c_str(), 0, 0), 0);

  ASSERT_EQ(::chown(sessions().c_str(), nobody, nobody), 0);
  EXPECT_EQ(load_session_state(state_file()), std::nullopt);
  EXPECT_FALSE(store_session_state(state_file(), SessionState{}));
  // The refused store left the first stored text in place.
  EXPECT_EQ(read(state_file()), *encode_session_state(m_state));
}

TEST_F(SessionFile, a_pipe_in_place_of_the_file_does_not_stall_loading) {
  fs::create_directories(sessions());
  // Opening a FIFO for reading blocks until a writer appears. Loading must return nothing within
  // the 10-second bound instead of waiting.
  ASSERT_EQ(::mkfifo(state_file().c_str(), 0600), 0);
  auto loading = std::async(std::launch::async, [&] { return load_session_state(state_file()); });
  ASSERT_EQ(loading.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(loading.get(), std::nullopt);
}

// ---- runs of one session taking turns ----

TEST_F(SessionFile, a_held_lock_keeps_the_next_run_waiting_until_the_wait_runs_out) {
  using std::chrono::milliseconds;
  // A zero wait succeeds here because nothing holds the lock; the lock lives in `s1.json.lock`
  // beside the record.
  auto held = lock_session_state(state_file(), milliseconds(0));
  ASSERT_TRUE(held && held->held());
  EXPECT_TRUE(fs::is_regular_file(sessions() / "s1.json.lock"));
  const auto started = std::chrono::steady_clock::now();
  // With the lock held, a 50 ms wait gives nothing, and only after at least 50 ms have passed.
  EXPECT_FALSE(lock_session_state(state_file(), milliseconds(50)));
  EXPECT_GE(std::chrono::steady_clock::now() - started, milliseconds(50));
  // Another session has a lock of its own.
  EXPECT_TRUE(lock_session_state(sessions() / "s2.json", milliseconds(0)));
  // Resetting the optional releases the lock, so the next zero-wait attempt succeeds.
  held.reset();
  EXPECT_TRUE(lock_session_state(state_file(), milliseconds(0)));
}

// A queue of runs is served in full: each store by the run holding the lock
// starts the next one's wait afresh.
TEST_F(SessionFile, a_session_that_makes_progress_keeps_the_next_run_waiting) {
  using std::chrono::milliseconds;
  auto held = lock_session_state(state_file(), milliseconds(0));
  ASSERT_TRUE(held && held->held());
  std::thread other_runs([&] {
    // Thirty stores 20 ms apart span about 600 ms, twice the waiter's 300 ms limit.
    for (int run = 0; run < 30; ++run) {
      std::this_thread::sleep_for(milliseconds(20));
      // Stores without passing the lock object; the waiter still counts each one as progress.
      store_session_state(state_file(), state_of(static_cast<std::uint32_t>(run), {}));
    }
    // The lock is released only after the last store, from this thread.
    held.reset();
  });
  const auto waited = lock_session_state(state_file(), milliseconds(300));
  other_runs.join();
  EXPECT_TRUE(waited && waited->held());
}

// Nothing is locked through a link; the run goes on without a lock, and
// loading and storing then keep to their own rules.
TEST_F(SessionFile, a_linked_lock_file_is_not_used) {
  fs::create_directories(sessions());
  write(m_root / "elsewhere", "");
  fs::create_symlink(m_root / "elsewhere", sessions() / "s1.json.lock");
  // Both attempts return a value whose held() is false, so the caller has a lock object to go on
  // with even though nothing is locked.
  const auto first = lock_session_state(state_file(), std::chrono::milliseconds(0));
  const auto second = lock_session_state(state_file(), std::chrono::milliseconds(0));
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(first->held() || second->held());
  EXPECT_TRUE(fs::is_symlink(sessions() / "s1.json.lock"));
}

// A run killed between writing and renaming leaves its temporary file; the
// next run that holds the session's lock replaces it. A run without the lock
// leaves such files alone: they may be another run's, about to be renamed.
TEST_F(SessionFile, the_next_locked_run_replaces_a_temporary_file_left_behind) {
  fs::create_directories(sessions());
  // A leftover under the fixed temporary name, holding a truncated record.
  const fs::path left = sessions() / ".s1.json.tmp";
  write(left, "{\"prompt_count\":");
  // A store without the lock succeeds but leaves the leftover in place.
  EXPECT_TRUE(store_session_state(state_file(), m_state));
  EXPECT_TRUE(fs::exists(left));
  {
    const auto lock = lock_session_state(state_file(), std::chrono::milliseconds(0));
    ASSERT_TRUE(lock && lock->held());
    // Only this overload, which takes the held lock, replaces the leftover.
    EXPECT_TRUE(store_session_state(state_file(), SessionState{}, *lock));
  }
  EXPECT_FALSE(fs::exists(left));
  EXPECT_EQ(load_session_state(state_file()), SessionState{});
  // The state file, its lock and the stamp of the sweep for old sessions.
  EXPECT_EQ(std::distance(fs::directory_iterator(sessions()), fs::directory_iterator()), 3);
}

// The clean-up removes a session's lock file while holding it: a run that was
// waiting for that file takes the one now at its name.
TEST_F(SessionFile, a_run_waiting_for_a_removed_lock_file_takes_the_new_one) {
  using std::chrono::milliseconds;
  // Simulates the clean-up: the first lock is held while its file is removed, and a second lock is
  // taken on the new file at the same name.
  auto removed = lock_session_state(state_file(), milliseconds(0));
  ASSERT_TRUE(removed && removed->held());
  auto waiting = std::async(std::launch::async,
                            [&] { return lock_session_state(state_file(), milliseconds(5000)); });
  // Gives the waiter time to open the old file and block on it before that file is removed.
  std::this_thread::sleep_for(milliseconds(200));
  fs::remove(sessions() / "s1.json.lock");
  auto replacement = lock_session_state(state_file(), milliseconds(0));
  ASSERT_TRUE(replacement && replacement->held());
  removed.reset();
  // Releasing the removed file's lock does not let the waiter through; it is still pending 300 ms
  // later because it moves on to the file now at the name.
  EXPECT_EQ(waiting.wait_for(milliseconds(300)), std::future_status::timeout);
  replacement.reset();
  // Once the new file's lock is released, the waiter gets it, well within its 5-second wait.
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const auto taken = waiting.get();
  EXPECT_TRUE(taken && taken->held());
}

// ---- removing old sessions ----

class StaleSessions : public SessionFile {
protected:
  using Age = std::chrono::hours;

  // Each sweep test starts with the sessions folder present but no stamp.
  StaleSessions() { fs::create_directories(sessions()); }

  // Creates an empty file and backdates its modification time by the given age.
  void file(const std::string& name, Age age) const {
    write(sessions() / name, "");
    set_age(sessions() / name, age);
  }
  static void set_age(const fs::path& path, Age age) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
  }
  // Collects names only, so the expected sets ignore order and ages.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(sessions())) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }
};

constexpr std::chrono::hours k_day{24};

TEST_F(StaleSessions, a_sweep_removes_the_files_of_sessions_untouched_for_a_week) {
  // A two-day-old stamp makes the sweep due.
  file(".last-sweep", 2 * k_day);
  // Untouched for eight days: the record, its lock and a leftover go.
  file("old.json", 8 * k_day);
  file("old.json.lock", 30 * k_day);
  file(".old.json.tmp", 8 * k_day);
  // Stored an hour ago: stays, however old its lock file.
  file("recent.json", Age(1));
  file("recent.json.lock", 30 * k_day);
  file(".recent.json.tmp", 8 * k_day);
  // A lock file without a record: goes when it is a week old.
  file("never-stored.json.lock", 8 * k_day);
  file("just-started.json.lock", Age(1));
  // Files without a lock: a record, and a leftover of a run that held none.
  file("unlocked.json", 8 * k_day);
  // The numbered leftover of an unlocked run goes at eight days and stays at one hour.
  file(".unlocked.json.123-456-7.tmp", 8 * k_day);
  file(".unlocked.json.123-456-8.tmp", Age(1));
  // A session another run holds is left alone, however old.
  file("busy.json", 8 * k_day);
  // Taking the lock creates its file with a fresh time, so the file is backdated only afterwards.
  const auto busy = lock_session_state(sessions() / "busy.json", std::chrono::milliseconds(0));
  ASSERT_TRUE(busy && busy->held());
  set_age(sessions() / "busy.json.lock", 8 * k_day);
  // Not the sweep's: other names, links, folders.
  file("notes.txt", 8 * k_day);
  write(m_root / "outside.json", "");
  set_age(m_root / "outside.json", 8 * k_day);
  fs::create_symlink(m_root / "outside.json", sessions() / "link.json");
  fs::create_directory(sessions() / "folder.json");

  remove_stale_sessions(sessions());

  // What stays: the recent record with all its files, the young lock and leftover, the held
  // session, and every entry that is not a plain file with a session name.
  EXPECT_EQ(names(), (std::set<std::string>{
                         ".last-sweep", "recent.json", "recent.json.lock", ".recent.json.tmp",
                         "just-started.json.lock", ".unlocked.json.123-456-8.tmp", "busy.json",
                         "busy.json.lock", "notes.txt", "link.json", "folder.json"}));
  EXPECT_TRUE(fs::exists(m_root / "outside.json"));
  // The stamp says the sweep was done now.
  EXPECT_LT(fs::file_time_type::clock::now() - fs::last_write_time(sessions() / ".last-sweep"),
            Age(1));
}

// At most once a day. A folder without the stamp is not swept: the first
// record stored there makes the stamp, and the first sweep comes a day later.
TEST_F(StaleSessions, a_sweep_waits_for_its_day) {
  file("old.json", 8 * k_day);
  // Without a stamp, nothing is swept.
  remove_stale_sessions(sessions());
  EXPECT_EQ(names(), (std::set<std::string>{"old.json"}));
  // Storing creates the stamp beside the new record.
  ASSERT_TRUE(store_session_state(sessions() / "new.json", m_state));
  EXPECT_EQ(names(), (std::set<std::string>{".last-sweep", "new.json", "old.json"}));
  remove_stale_sessions(sessions());
  // 23 hours since the stamp is still within the day, so the sweep does nothing.
  set_age(sessions() / ".last-sweep", Age(23));
  remove_stale_sessions(sessions());
  EXPECT_EQ(names(), (std::set<std::string>{".last-sweep", "new.json", "old.json"}));
  // 25 hours makes the sweep due: the eight-day-old record goes, and the freshly stored one stays.
  set_age(sessions() / ".last-sweep", Age(25));
  remove_stale_sessions(sessions());
  EXPECT_EQ(names(), (std::set<std::string>{".last-sweep", "new.json"}));
}

// Even with the sweep due and the files a week old, files owned by another user stay.
TEST_F(StaleSessions, files_of_another_user_are_left_alone) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to give files away";
  }
  file(".last-sweep", 2 * k_day);
  file("theirs.json", 8 * k_day);
  file(".theirs.json.1-2-3.tmp", 8 * k_day);
  for (const char* name : {"theirs.json", ".theirs.json.1-2-3.tmp"}) {
    ASSERT_EQ(::chown((sessions() / name).c_str(), 65534, 65534), 0);
  }
  remove_stale_sessions(sessions());
  EXPECT_EQ(names(),
            (std::set<std::string>{".last-sweep", "theirs.json", ".theirs.json.1-2-3.tmp"}));
}

} // namespace
} // namespace quillstead::adapters
