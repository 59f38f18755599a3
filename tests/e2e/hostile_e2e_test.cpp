// Broken and hostile surroundings: files the program cannot read, things of the
// wrong kind where it expects a file or a folder, links at the places it
// writes, a read-only repository, cycles, huge and deeply nested documents,
// alias bombs, text that is not UTF-8 and session ids that point elsewhere.
// Every run must end (a generous timeout guards against hangs) with the error
// line of its command, or silence for the hook, and leave alone every file it
// did not mean to write.
//
// Permission bits do not stop root, so when the tests run as root the runs
// that need them switch to the user nobody, after the folders are handed over.

#include "e2e_support.hpp"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using quillstead::e2e::expect_silence;
using quillstead::e2e::read_file;
using quillstead::e2e::run_quillstead;
using quillstead::e2e::RunOptions;
using quillstead::e2e::RunResult;
using quillstead::e2e::standard_text;
using quillstead::e2e::TempDir;
using quillstead::e2e::write_file;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Only a guard against hangs: a Debug build under the sanitizers takes many
// seconds over the huge documents on a busy machine.
constexpr std::chrono::seconds k_run_timeout{120};
constexpr unsigned k_nobody = 65534;
constexpr std::size_t k_huge = 20U << 20; // 20 MiB

const std::string k_prompt_event = "user-prompt-submit";
const std::string k_unreachable_program =
    "the tests run as root and the user nobody cannot reach the program under test";
const std::string k_flaky_input = R"({"session_id":"s1","prompt":"a flaky test"})";

// What a write would change about each entry under the root, links not followed
// and pipes not opened: kind and permission bits, and for links and files the
// target or content, inode and modification time. A folder's own times change
// whenever a run tries and abandons a temporary file in it, so they are left out.
std::map<std::string, std::string> tree_state(const fs::path& root) {
  std::map<std::string, std::string> entries;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) != 0) {
      continue;
    }
    std::string state = std::to_string(info.st_mode) + " ";
    if (!S_ISDIR(info.st_mode)) {
      state += std::to_string(info.st_ino) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
               std::to_string(info.st_mtim.tv_nsec) + " ";
    }
    if (S_ISLNK(info.st_mode)) {
      state += "-> " + fs::read_symlink(it->path(), error).string();
    } else if (S_ISREG(info.st_mode)) {
      state += read_file(it->path());
    }
    entries[fs::relative(it->path(), root, error).string()] = state;
  }
  return entries;
}

void chown_tree(const fs::path& root, unsigned user) {
  ASSERT_EQ(::lchown(root.c_str(), user, user), 0);
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    ASSERT_EQ(::lchown(entry.path().c_str(), user, user), 0) << entry.path();
  }
}

void set_mode(const fs::path& path, fs::perms mode) {
  fs::permissions(path, mode, fs::perm_options::replace);
}

// A repository and a temporary directory for the hook's state, each a fresh
// folder, with the runs of the three kinds of command the tests use.
class Hostile : public ::testing::Test {
protected:
  Hostile() { fs::create_directories(tmp()); }

  fs::path repo() const { return m_repo.path(); }
  fs::path tmp() const { return m_tmp / "t"; }
  fs::path sessions() const { return tmp() / "quillstead" / "sessions"; }

  void write(const fs::path& relative, const std::string& content) const {
    write_file(repo() / relative, content);
  }

  RunResult run(const std::vector<std::string>& args, const std::string& input = "") const {
    RunOptions options{repo(), input, {{"TMPDIR", tmp().string()}}};
    options.timeout = k_run_timeout;
    options.run_as = m_run_as;
    RunResult result = run_quillstead(args, options);
    EXPECT_FALSE(result.timed_out) << "the run did not end";
    return result;
  }

  RunResult hook(const std::string& input, const std::string& event = k_prompt_event) const {
    return run({"adapter-hook", "claude-code", "--event", event}, input);
  }

  // Runs from here on switch to nobody when the tests run as root; both folders
  // are handed over first. Call after the fixture files are in place. False
  // when nobody could not start the program, so the test cannot be run.
  bool run_unprivileged() {
    if (::geteuid() != 0) {
      return true;
    }
    if (!quillstead::e2e::others_may_run_quillstead()) {
      return false;
    }
    chown_tree(m_repo.path(), k_nobody);
    chown_tree(m_tmp.path(), k_nobody);
    m_run_as = k_nobody;
    return true;
  }

  // The hook makes the state folders private to their owner before using them;
  // folders that start so show that a run which must write nothing, wrote nothing.
  void make_state_folders_private() const {
    for (const fs::path& folder : {tmp() / "quillstead", sessions()}) {
      if (fs::is_directory(fs::symlink_status(folder))) {
        fs::permissions(folder, fs::perms::others_all | fs::perms::group_all,
                        fs::perm_options::remove);
      }
    }
  }

  // A run that finds the sessions folder usable takes the session's lock there
  // even when the state file itself is not to be used: an empty private file,
  // the one thing such a run adds. Removed here after that is checked.
  void take_away_the_session_lock() const {
    const fs::path lock = sessions() / "s1.json.lock";
    if (!fs::is_regular_file(fs::symlink_status(lock))) {
      return;
    }
    EXPECT_EQ(read_file(lock), "");
    EXPECT_EQ(fs::status(lock).permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
    fs::remove(lock);
  }

  // Both folders as they are now, for comparing after a run.
  std::pair<std::map<std::string, std::string>, std::map<std::string, std::string>>
  snapshot() const {
    return {tree_state(m_repo.path()), tree_state(m_tmp.path())};
  }

  static void expect_failure(const RunResult& result, const std::string& command,
                             const std::string& message) {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "quillstead " + command + ": " + message + "\n");
  }

  // The failure line of the command, with a message that starts as given.
  static void expect_failure_starting(const RunResult& result, const std::string& command,
                                      const std::string& start) {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("quillstead " + command + ": " + start, 0), 0U) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
  }

  // The hook's answer naming the repository's standard "flaky".
  static void expect_flaky_answer(const RunResult& result) {
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("- flaky: Keep it."), std::string::npos) << result.out;
  }

  // A repository of its own with one standard the prompt "a flaky test" selects.
  void flaky_repository() const {
    write("quillstead.yaml", "version: 1\n");
    write("docs/quillstead/flaky.md", standard_text("flaky", "keywords: [flaky]\n", "Keep it."));
  }

  TempDir m_repo;
  TempDir m_tmp;
  std::optional<unsigned> m_run_as;
};

// ---- unreadable files and folders --------------------------------------------

TEST_F(Hostile, unreadable_standard_fails_each_command_with_the_system_text) {
  flaky_repository();
  write("docs/quillstead/secret.md", standard_text("secret"));
  set_mode(repo() / "docs/quillstead/secret.md", fs::perms::none);
  if (!run_unprivileged()) {
    GTEST_SKIP() << k_unreachable_program;
  }
  const auto before = snapshot();

  expect_failure(run({"check"}), "check", "Permission denied (os error 13)");
  expect_failure(run({"context", "--prompt", "flaky"}), "context",
                 "Permission denied (os error 13)");
  expect_failure(run({"doctor"}), "doctor", "Permission denied (os error 13)");
  expect_silence(hook(k_flaky_input));
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Hostile, unlistable_standards_folder_names_the_folder) {
  flaky_repository();
  set_mode(repo() / "docs/quillstead", fs::perms::none);
  if (!run_unprivileged()) {
    GTEST_SKIP() << k_unreachable_program;
  }
  const auto before = snapshot();

  expect_failure(run({"check"}), "check",
                 "attempting to read `" + (repo() / "docs/quillstead").string() +
                     "` resulted in an error: Permission denied (os error 13)");
  expect_silence(hook(k_flaky_input));
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Hostile, unreadable_configuration_is_reported_and_never_rewritten) {
  flaky_repository();
  write("docs/quillstead/example.md", standard_text("example"));
  set_mode(repo() / "quillstead.yaml", fs::perms::none);
  if (!run_unprivileged()) {
    GTEST_SKIP() << k_unreachable_program;
  }
  const auto before = snapshot();

  expect_failure(run({"check"}), "check", "Permission denied (os error 13)");
  expect_failure(run({"update"}), "update", "Permission denied (os error 13)");
  expect_failure(run({"adapters", "enable", "codex"}), "adapters enable",
                 "Permission denied (os error 13)");
  expect_silence(hook(k_flaky_input));
  EXPECT_EQ(snapshot().first, before.first);
}

TEST_F(Hostile, unreadable_state_file_starts_a_fresh_state_and_is_replaced) {
  flaky_repository();
  write_file(sessions() / "s1.json", R"({"prompt_count":7,"last_injected_at":{"flaky":7}})");
  set_mode(sessions() / "s1.json", fs::perms::none);
  if (!run_unprivileged()) {
    GTEST_SKIP() << k_unreachable_program;
  }

  expect_flaky_answer(hook(k_flaky_input));
  set_mode(sessions() / "s1.json", fs::perms::owner_read);
  EXPECT_EQ(read_file(sessions() / "s1.json"),
            R"({"prompt_count":1,"last_injected_at":{"flaky":1}})");
}

TEST_F(Hostile, unwritable_sessions_folder_still_gives_the_answer) {
  flaky_repository();
  fs::create_directories(sessions());
  set_mode(sessions(), fs::perms::owner_read | fs::perms::owner_exec);
  if (!run_unprivileged()) {
    GTEST_SKIP() << k_unreachable_program;
  }
  make_state_folders_private();
  const auto before = snapshot();

  expect_flaky_answer(hook(k_flaky_input));
  EXPECT_EQ(snapshot(), before);
}

// ---- a read-only repository ----------------------------------------------------

TEST_F(Hostile, read_only_repository_refuses_every_write_and_changes_nothing) {
  flaky_repository();
  write("quillstead.yaml", "version: 1\nadapters:\n  codex: true\n");
  write("docs/quillstead/example.md", standard_text("example"));
  if (!run_unprivileged()) {
    GTEST_SKIP() << k_unreachable_program;
  }
  for (const auto& entry : fs::recursive_directory_iterator(repo())) {
    if (entry.is_directory()) {
      set_mode(entry.path(), fs::perms::owner_read | fs::perms::owner_exec);
    }
  }
  set_mode(repo(), fs::perms::owner_read | fs::perms::owner_exec);
  const auto before = snapshot().first;

  const RunResult check = run({"check"});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out, "quillstead check: 2 standards, no problems\n");
  expect_failure(run({"adapters", "enable", "claude-code"}), "adapters enable",
                 "Permission denied (os error 13)");
  expect_failure(run({"update"}), "update", "Permission denied (os error 13)");
  expect_flaky_answer(hook(k_flaky_input));
  EXPECT_EQ(snapshot().first, before);

  const fs::path docs = repo() / "docs/quillstead";
  set_mode(docs, fs::perms::owner_all);
  fs::remove(docs / "example.md");
  set_mode(docs, fs::perms::owner_read | fs::perms::owner_exec);
  const auto without_example = snapshot().first;
  expect_failure(run({"init"}), "init", "Permission denied (os error 13)");
  EXPECT_EQ(snapshot().first, without_example);
}

// ---- the wrong kind of thing at a path -----------------------------------------

TEST_F(Hostile, file_named_docs_stops_init_before_any_write) {
  write("docs", "my notes\n");

  expect_failure(run({"init"}), "init", "Not a directory (os error 20)");
  EXPECT_FALSE(fs::exists(repo() / "quillstead.yaml"));
  EXPECT_EQ(read_file(repo() / "docs"), "my notes\n");
}

TEST_F(Hostile, folder_where_a_file_is_expected_is_reported_and_left_alone) {
  flaky_repository();
  fs::create_directories(repo() / "docs/quillstead/notes.md/inside");
  const auto before = snapshot();
  expect_failure(run({"check"}), "check", "Is a directory (os error 21)");
  expect_silence(hook(k_flaky_input));
  EXPECT_EQ(snapshot(), before);

  fs::remove_all(repo() / "docs/quillstead/notes.md");
  fs::create_directories(repo() / ".claude/settings.json");
  const auto before_settings = snapshot().first;
  expect_failure(run({"adapters", "enable", "claude-code"}), "adapters enable",
                 "`.claude/settings.json`: Is a directory (os error 21)");
  const auto after_settings = snapshot().first;
  EXPECT_EQ(after_settings.at(".claude/settings.json"),
            before_settings.at(".claude/settings.json"));
  EXPECT_EQ(after_settings.count(".claude/skills"), 0U);

  fs::remove(repo() / ".claude/settings.json");
  write("quillstead.yaml", "version: 1\nsuites: [recommended@1]\n");
  fs::create_directories(repo() / ".claude/skills/simplify/SKILL.md");
  const RunResult skill = run({"adapters", "enable", "claude-code"});
  expect_failure_starting(skill, "adapters enable", "Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(repo() / ".claude/skills/simplify/SKILL.md"));
}

TEST_F(Hostile, configuration_folder_counts_as_present_but_cannot_be_read) {
  fs::create_directories(repo() / "quillstead.yaml");

  const RunResult init = run({"init"});
  EXPECT_EQ(init.status, 0);
  EXPECT_EQ(init.out, "quillstead init: quillstead.yaml already exists, "
                      "docs/quillstead/example.md created\n");
  const auto before = snapshot();
  expect_failure(run({"check"}), "check", "Is a directory (os error 21)");
  expect_failure(run({"adapters", "enable", "codex"}), "adapters enable",
                 "Is a directory (os error 21)");
  expect_failure(run({"update"}), "update", "Is a directory (os error 21)");
  expect_silence(hook(k_flaky_input));
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Hostile, file_where_the_tool_folder_belongs_stops_the_hook_wiring) {
  write(".claude", "not a folder\n");

  const RunResult result = run({"adapters", "enable", "claude-code"});
  expect_failure(result, "adapters enable", "File exists (os error 17)");
  EXPECT_EQ(read_file(repo() / ".claude"), "not a folder\n");
}

TEST_F(Hostile, state_places_of_the_wrong_kind_still_give_the_answer) {
  flaky_repository();
  // The temporary directory a file, the sessions folder a file, the state file
  // a folder: each time the answer comes and nothing changes.
  const std::vector<std::pair<fs::path, bool>> obstacles = {
      {tmp(), false}, {tmp() / "quillstead" / "sessions", false}, {sessions() / "s1.json", true}};
  for (const auto& [place, folder] : obstacles) {
    fs::remove_all(tmp());
    if (folder) {
      fs::create_directories(place / "inside");
    } else {
      write_file(place, "in the way\n");
    }
    make_state_folders_private();
    const auto before = snapshot();
    expect_flaky_answer(hook(k_flaky_input));
    take_away_the_session_lock();
    EXPECT_EQ(snapshot(), before) << place;
  }
}

// ---- symbolic links ---------------------------------------------------------------

TEST_F(Hostile, links_at_the_state_places_are_never_followed) {
  flaky_repository();
  const fs::path elsewhere = m_tmp / "elsewhere";
  write_file(elsewhere / "s1.json", "precious\n");
  write_file(elsewhere / "quillstead/sessions/s1.json", "precious\n");
  write_file(elsewhere / "sessions/s1.json", "precious\n");
  const std::vector<std::pair<fs::path, fs::path>> links = {
      {tmp() / "quillstead", elsewhere / "quillstead"},
      {tmp() / "quillstead" / "sessions", elsewhere / "sessions"},
      {sessions() / "s1.json", elsewhere / "s1.json"},
      {sessions() / "s1.json", elsewhere / "missing.json"},
  };
  for (const auto& [link, target] : links) {
    fs::remove_all(tmp());
    fs::create_directories(link.parent_path());
    fs::create_symlink(target, link);
    make_state_folders_private();
    const auto before = snapshot();
    expect_flaky_answer(hook(k_flaky_input));
    take_away_the_session_lock();
    EXPECT_EQ(snapshot(), before) << link;
  }
}

// Tools may share quillstead's places through links: one tool's hook file
// linked to another's, a skills folder shared between tools. Writes go through
// the link to the one file or folder, whichever tools are enabled.
TEST_F(Hostile, links_between_places_of_one_role_are_followed) {
  write("quillstead.yaml", "version: 1\nsuites: [recommended@1]\n");
  write(".claude/settings.json", "{}\n");
  fs::create_directories(repo() / ".codex");
  fs::create_symlink("../.claude/settings.json", repo() / ".codex/hooks.json");
  fs::create_directories(repo() / ".agents/skills");
  fs::create_symlink("../.agents/skills", repo() / ".claude/skills");

  for (const char* tool : {"claude-code", "codex"}) {
    const RunResult result = run({"adapters", "enable", tool});
    EXPECT_EQ(result.status, 0) << result.err;
  }
  EXPECT_TRUE(fs::is_symlink(repo() / ".codex/hooks.json"));
  EXPECT_TRUE(fs::is_symlink(repo() / ".claude/skills"));
  const std::string hooks = read_file(repo() / ".claude/settings.json");
  EXPECT_NE(hooks.find("adapter-hook claude-code --event session-start"), std::string::npos);
  EXPECT_NE(hooks.find("adapter-hook codex --event session-start"), std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(repo() / ".agents/skills/simplify/SKILL.md")));
  const RunResult update = run({"update"});
  EXPECT_EQ(update.status, 0) << update.err;
}

// A link in a cloned or pulled repository can point a written path at any file
// of the work tree: git's own files, a hook git runs, a source file with
// uncommitted edits. Only a link to another place of the same role is
// followed; every other one, and any path inside the git directory, is refused
// before anything is written.
TEST_F(Hostile, links_inside_the_repository_lead_only_to_places_of_their_role) {
  const std::string skill = ".claude/skills/simplify/SKILL.md";
  const std::vector<std::string> enable_claude = {"adapters", "enable", "claude-code"};
  const std::vector<std::string> enable_codex = {"adapters", "enable", "codex"};
  const auto into_git = [](const std::string& link, const std::string& target) {
    return "`" + link + "` leads into the git directory, to `" + target + "`; nothing was written";
  };
  const auto not_written = [](const std::string& link, const std::string& target) {
    return "`" + link + "` leads to `" + target +
           "`, which quillstead does not write; nothing was written";
  };
  struct Case {
    std::vector<std::string> command;
    std::string link; // "" for none
    std::string target;
    std::string message;
    std::string git_file = {}; // the text of a `.git` file in place of the folder
  };
  const Case cases[] = {
      {enable_claude, skill, ".git/config", into_git(skill, ".git/config")},
      {{"update"}, skill, ".git/index", into_git(skill, ".git/index")},
      {{"update"}, skill, ".git/hooks/pre-commit", into_git(skill, ".git/hooks/pre-commit")},
      {{"update"}, skill, "src/main.c", not_written(skill, "src/main.c")},
      {{"update"},
       skill,
       ".agents/skills/atomic-commits/SKILL.md",
       "`" + skill +
           "` leads to `.agents/skills/atomic-commits/SKILL.md`, which quillstead writes for "
           "another purpose; nothing was written"},
      {{"update"}, ".claude", ".git", into_git(".claude", ".git")},
      {{"update"}, ".claude/skills", ".git/hooks", into_git(".claude/skills", ".git/hooks")},
      {{"update"},
       "quillstead.yaml",
       "src/quillstead.yaml",
       not_written("quillstead.yaml", "src/quillstead.yaml")},
      {{"update"},
       skill,
       "vendor/work.git/config",
       into_git(skill, "vendor/work.git/config"),
       "gitdir: vendor/work.git\n"},
      {enable_codex, "", "",
       "`.codex/hooks.json` is inside the git directory `.codex`; nothing was written",
       "gitdir: .codex\n"},
  };
  for (const Case& c : cases) {
    fs::remove_all(repo());
    fs::create_directories(repo());
    write("src/main.c", "int main(void) { return 0; } // not committed yet\n");
    const std::string config =
        "version: 1\nsuites: [recommended@1]\nadapters: {claude-code: true}\n";
    write("src/quillstead.yaml", config);
    const fs::path git = c.git_file.empty() ? repo() / ".git" : repo() / "vendor/work.git";
    write_file(git / "config", "[core]\n\tbare = false\n");
    write_file(git / "index", std::string("DIRC\0\0\0\2", 8));
    write_file(git / "hooks/pre-commit", "#!/bin/sh\nexit 0\n");
    set_mode(git / "hooks/pre-commit", fs::perms::owner_all | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read |
                                           fs::perms::others_exec);
    if (!c.git_file.empty()) {
      write(".git", c.git_file);
    }
    if (c.link != "quillstead.yaml") {
      write("quillstead.yaml", config);
    }
    write(".agents/skills/atomic-commits/SKILL.md", "an older skill text\n");
    if (!c.link.empty()) {
      fs::create_directories((repo() / c.link).parent_path());
      fs::create_symlink(fs::relative(repo() / c.target, (repo() / c.link).parent_path()),
                         repo() / c.link);
    }
    const auto before = tree_state(repo());

    expect_failure(run(c.command),
                   c.command.front() == "adapters" ? "adapters enable" : c.command.front(),
                   c.message);
    EXPECT_EQ(tree_state(repo()), before) << c.link << " -> " << c.target;
  }
}

// Text replacing a file is never a program, whatever the file's bits were.
TEST_F(Hostile, rewritten_files_lose_their_execute_bits) {
  write("quillstead.yaml", "version: 1\nsuites: [recommended@1]\n");
  write(".claude/skills/simplify/SKILL.md", "#!/bin/sh\necho an old skill\n");
  set_mode(repo() / ".claude/skills/simplify/SKILL.md",
           fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);

  const RunResult result = run({"adapters", "enable", "claude-code"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(fs::status(repo() / ".claude/skills/simplify/SKILL.md").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(Hostile, links_to_devices_and_pipes_are_neither_read_nor_replaced) {
  flaky_repository();
  ASSERT_EQ(::mkfifo((repo() / "pipe").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", repo() / "docs/quillstead/zero.md");
  const auto before = snapshot();
  expect_failure(run({"check"}), "check", "Invalid argument (os error 22)");
  expect_silence(hook(k_flaky_input));
  EXPECT_EQ(snapshot(), before);

  fs::remove(repo() / "docs/quillstead/zero.md");
  fs::create_symlink(repo() / "pipe", repo() / "docs/quillstead/pipe.md");
  expect_failure(run({"check"}), "check", "Invalid argument (os error 22)");
  fs::remove(repo() / "docs/quillstead/pipe.md");

  fs::remove(repo() / "quillstead.yaml");
  fs::create_symlink(repo() / "pipe", repo() / "quillstead.yaml");
  expect_failure(run({"check"}), "check", "Invalid argument (os error 22)");
  expect_silence(hook(k_flaky_input));
  fs::remove(repo() / "quillstead.yaml");

  // A skill file may be linked to another tool's; a pipe there is not replaced.
  write("quillstead.yaml", "version: 1\nsuites: [recommended@1]\n");
  fs::create_directories(repo() / ".agents/skills/simplify");
  ASSERT_EQ(::mkfifo((repo() / ".agents/skills/simplify/SKILL.md").c_str(), 0644), 0);
  fs::create_directories(repo() / ".claude/skills/simplify");
  fs::create_symlink("../../../.agents/skills/simplify/SKILL.md",
                     repo() / ".claude/skills/simplify/SKILL.md");
  expect_failure_starting(run({"adapters", "enable", "claude-code"}), "adapters enable",
                          "Invalid argument (os error 22)");
  EXPECT_TRUE(fs::is_fifo(repo() / ".agents/skills/simplify/SKILL.md"));
  EXPECT_TRUE(fs::is_symlink(repo() / ".claude/skills/simplify/SKILL.md"));
}

// A cloned repository can hold links to the user's own files. The commands that
// write follow a link only while it stays inside the repository: one that
// leads out, or to nothing, is refused before anything at all is written.
TEST_F(Hostile, writes_never_leave_the_repository) {
  const fs::path outside = m_tmp / "home";
  const std::string real_outside = fs::weakly_canonical(outside).string();
  struct Case {
    std::vector<std::string> command;
    std::string link;
    std::string target; // under `outside`
    std::string message;
  };
  const auto leads_out = [&](const std::string& link, const std::string& target) {
    return "`" + link + "` leads outside the repository, to `" + real_outside + "/" + target +
           "`; nothing was written";
  };
  const auto dangles = [&](const std::string& link, const std::string& target) {
    return "`" + link + "` is a symbolic link to `" + (outside / target).string() +
           "`, which does not exist; nothing was written";
  };
  const std::vector<std::string> enable_claude = {"adapters", "enable", "claude-code"};
  const std::vector<std::string> enable_codex = {"adapters", "enable", "codex"};
  const Case cases[] = {
      {enable_claude, ".claude/skills/simplify/SKILL.md", ".bashrc",
       leads_out(".claude/skills/simplify/SKILL.md", ".bashrc")},
      {enable_codex, ".agents/skills/simplify", "skills/simplify",
       leads_out(".agents/skills/simplify", "skills/simplify")},
      {enable_claude, ".claude/settings.json", ".claude/settings.json",
       leads_out(".claude/settings.json", ".claude/settings.json")},
      {{"update"},
       ".claude/settings.json",
       ".claude/settings.json",
       leads_out(".claude/settings.json", ".claude/settings.json")},
      {enable_codex, ".codex/hooks.json", "missing.json",
       dangles(".codex/hooks.json", "missing.json")},
      {enable_codex, "quillstead.yaml", ".kube/config",
       leads_out("quillstead.yaml", ".kube/config")},
      {{"init"}, "quillstead.yaml", "missing.yaml", dangles("quillstead.yaml", "missing.yaml")},
  };
  for (const Case& c : cases) {
    fs::remove_all(repo());
    fs::remove_all(outside);
    fs::create_directories(repo());
    write_file(outside / ".bashrc", "alias ll='ls -l'\n");
    write_file(outside / "skills/simplify/SKILL.md", "my own skill\n");
    write_file(outside / ".claude/settings.json", "{}\n");
    write_file(outside / ".kube/config", "version: 1\n");
    if (c.link != "quillstead.yaml") {
      write("quillstead.yaml",
            "version: 1\nsuites: [recommended@1]\nadapters: {claude-code: true}\n");
    }
    fs::create_directories((repo() / c.link).parent_path());
    fs::create_symlink(outside / c.target, repo() / c.link);
    const auto before = std::make_pair(tree_state(repo()), tree_state(outside));

    expect_failure(run(c.command),
                   c.command.front() == "adapters" ? "adapters enable" : c.command.front(),
                   c.message);
    EXPECT_EQ(std::make_pair(tree_state(repo()), tree_state(outside)), before) << c.link;
  }
}

// Read through a link to a secret elsewhere, the configuration's error would
// quote its text into a CI log.
TEST_F(Hostile, configuration_linked_from_outside_is_not_read) {
  flaky_repository();
  write_file(m_tmp / "secret", "https://user:hunter2@example.invalid\n");
  fs::remove(repo() / "quillstead.yaml");
  fs::create_symlink(m_tmp / "secret", repo() / "quillstead.yaml");
  const std::string message =
      "`quillstead.yaml` is a symbolic link that leads outside the repository; it is not read";
  for (const char* command : {"check", "context", "doctor"}) {
    expect_failure(run({command}), command, message);
  }
  expect_silence(hook(k_flaky_input));
}

TEST_F(Hostile, link_cycle_at_the_configuration_fails_instead_of_looping) {
  fs::create_symlink("b.yaml", repo() / "quillstead.yaml");
  fs::create_symlink("quillstead.yaml", repo() / "b.yaml");
  const auto before = snapshot();

  expect_failure(run({"init"}), "init", "Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Hostile, standards_folder_with_a_link_cycle_is_reported) {
  flaky_repository();
  fs::create_symlink("..", repo() / "docs/quillstead/up");
  const auto before = snapshot();

  expect_failure_starting(run({"check"}), "check", "attempting to read `");
  const RunResult check = run({"check"});
  EXPECT_NE(check.err.find("Too many levels of symbolic links (os error 40)"), std::string::npos)
      << check.err;
  expect_silence(hook(k_flaky_input));
  EXPECT_EQ(snapshot(), before);
}

// ---- huge, deep and explosive documents ----------------------------------------

TEST_F(Hostile, huge_documents_load) {
  write("quillstead.yaml", "version: 1\n# " + std::string(k_huge, 'c') + "\n");
  write("docs/quillstead/huge.md",
        standard_text("huge", "keywords: [flaky]\n", std::string(k_huge, 'r')));

  const RunResult check = run({"check"});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out, "quillstead check: 1 standards, no problems\n");
  const RunResult context = run({"context", "--prompt", "flaky"});
  EXPECT_EQ(context.status, 0);
  const json resolved = json::parse(context.out, nullptr, false);
  ASSERT_TRUE(resolved.is_array() && resolved.size() == 1) << context.out.substr(0, 200);
  EXPECT_EQ(resolved[0]["rule"].get<std::string>().size(), k_huge);
}

TEST_F(Hostile, huge_inputs_to_the_hook_are_answered) {
  flaky_repository();
  const std::string prompt = std::string(k_huge, 'x') + " a flaky test";
  const RunResult answered = hook(json{{"session_id", "s1"}, {"prompt", prompt}}.dump());
  expect_flaky_answer(answered);

  write_file(sessions() / "s2.json",
             R"({"prompt_count":1,"last_injected_at":{")" + std::string(k_huge, 'k') + R"(":1}})");
  expect_flaky_answer(hook(R"({"session_id":"s2","prompt":"a flaky test"})"));
  const json state = json::parse(read_file(sessions() / "s2.json"), nullptr, false);
  ASSERT_TRUE(state.is_object());
  EXPECT_EQ(state["prompt_count"], 2);
  EXPECT_EQ(state["last_injected_at"].size(), 2U);

  expect_silence(hook(std::string(k_huge / 2, ' ') + "{" + std::string(k_huge / 2, ' ')));
}

TEST_F(Hostile, huge_hook_configuration_is_kept_whole) {
  write(".claude/settings.json",
        R"({"big":")" + std::string(k_huge, 'b') + R"(","hooks":{}})" + "\n");

  const RunResult result = run({"adapters", "enable", "claude-code"});
  EXPECT_EQ(result.status, 0) << result.err;
  const json settings = json::parse(read_file(repo() / ".claude/settings.json"), nullptr, false);
  ASSERT_TRUE(settings.is_object());
  EXPECT_EQ(settings.value("big", "").size(), k_huge);
  EXPECT_EQ(settings.value("hooks", json::object()).value("UserPromptSubmit", json::array()).size(),
            1U);
}

TEST_F(Hostile, deeply_nested_documents_are_refused) {
  const std::size_t depth = 200000;
  const std::string deep_yaml = std::string(depth, '[') + std::string(depth, ']');
  flaky_repository();
  write("docs/quillstead/deep.md",
        "---\nid: deep\ntitle: T\nkeywords: " + deep_yaml + "\n---\n\n## Rule\n\nx\n");
  expect_failure_starting(run({"check"}), "check",
                          "invalid standard document: Deserialize error: ");
  fs::remove(repo() / "docs/quillstead/deep.md");

  write("quillstead.yaml", "version: 1\nextra: " + deep_yaml + "\n");
  expect_failure_starting(run({"check"}), "check", "invalid quillstead configuration: ");
  write("quillstead.yaml", "version: 1\n");

  const std::string deep_json = std::string(depth, '[') + std::string(depth, ']');
  write(".codex/hooks.json", deep_json);
  const auto before = snapshot().first.at(".codex/hooks.json");
  expect_failure_starting(run({"adapters", "enable", "codex"}), "adapters enable", "");
  EXPECT_EQ(snapshot().first.at(".codex/hooks.json"), before);

  write_file(sessions() / "s1.json", R"({"last_injected_at":)" + deep_json + "}");
  expect_flaky_answer(hook(k_flaky_input));
  expect_silence(hook(R"({"session_id":"s3","prompt":)" + deep_json + "}"));
}

TEST_F(Hostile, alias_bombs_are_refused_quickly) {
  std::string bomb = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  for (int level = 1; level < 12; ++level) {
    const std::string previous = "*a" + std::to_string(level - 1);
    bomb += "a" + std::to_string(level) + ": &a" + std::to_string(level) + " [";
    for (int copy = 0; copy < 10; ++copy) {
      bomb += previous + (copy < 9 ? ", " : "]\n");
    }
  }
  flaky_repository();
  write("docs/quillstead/example.md", standard_text("example"));
  write("docs/quillstead/bomb.md", "---\nid: bomb\ntitle: T\n" + bomb + "---\n\n## Rule\n\nx\n");
  expect_failure_starting(run({"check"}), "check",
                          "invalid standard document: Deserialize error: ");
  expect_silence(hook(k_flaky_input));
  fs::remove(repo() / "docs/quillstead/bomb.md");

  write("quillstead.yaml", "version: 1\n" + bomb);
  const auto before = snapshot().first;
  expect_failure_starting(run({"check"}), "check", "invalid quillstead configuration: ");
  expect_failure_starting(run({"adapters", "enable", "codex"}), "adapters enable", "");
  EXPECT_EQ(snapshot().first, before);
}

// ---- text that is not UTF-8 ----------------------------------------------------------

TEST_F(Hostile, documents_that_are_not_utf8_are_reported) {
  flaky_repository();
  write("docs/quillstead/latin1.md", standard_text("latin1", "", "caf\xE9"));
  expect_failure(run({"check"}), "check", "stream did not contain valid UTF-8");
  fs::remove(repo() / "docs/quillstead/latin1.md");

  write("quillstead.yaml", "version: 1\n# \xFF\n");
  expect_failure(run({"check"}), "check", "stream did not contain valid UTF-8");
  write("quillstead.yaml", "version: 1\n");

  write(".claude/settings.json", "{\"a\": \"\xC0\xAF\"}\n");
  const auto before = snapshot().first;
  expect_failure(run({"adapters", "enable", "claude-code"}), "adapters enable",
                 "`.claude/settings.json`: stream did not contain valid UTF-8");
  EXPECT_EQ(snapshot().first.at(".claude/settings.json"), before.at(".claude/settings.json"));
}

TEST_F(Hostile, file_names_that_are_not_utf8_are_not_matched) {
  flaky_repository();
  write("docs/quillstead/\xFF.md", "not a standard at all");

  const RunResult check = run({"check"});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out, "quillstead check: 1 standards, no problems\n");
}

TEST_F(Hostile, arguments_that_are_not_utf8_are_usage_errors) {
  flaky_repository();
  const auto before = snapshot();
  const std::vector<std::vector<std::string>> commands = {
      {"context", "--prompt", "caf\xE9"},
      {"context", "--paths", "a", "\xFF.md"},
      {"adapters", "enable", "claude\xFF"},
      {"adapter-hook", "claude-code", "--event", "session-start\xFF"},
      {"\xFF"},
  };
  for (const auto& args : commands) {
    const RunResult result = run(args);
    EXPECT_EQ(result.status, 2) << args.back();
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(result.err.empty());
  }
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Hostile, hook_input_and_state_that_are_not_utf8_count_as_absent) {
  flaky_repository();
  expect_silence(hook("{\"session_id\":\"s1\",\"prompt\":\"a flaky test \xFF\"}"));
  EXPECT_FALSE(fs::exists(sessions() / "s1.json"));

  write_file(sessions() / "s1.json", "{\"prompt_count\":5,\"last_injected_at\":{\"\xFF\":1}}");
  expect_flaky_answer(hook(k_flaky_input));
  EXPECT_EQ(read_file(sessions() / "s1.json"),
            R"({"prompt_count":1,"last_injected_at":{"flaky":1}})");
}

// ---- session ids aimed elsewhere ------------------------------------------------

TEST_F(Hostile, session_ids_never_reach_outside_the_sessions_folder) {
  flaky_repository();
  fs::create_directories(sessions());
  const std::vector<std::string> ids = {
      "../x", "../../x", "../../../x",           "../../../../x",        "/x",    "x/../../y", "..",
      ".",    "",        std::string("x\0y", 3), std::string(5000, 'n'), "..\\x",
  };
  for (const std::string& id : ids) {
    const auto before = snapshot();
    expect_flaky_answer(hook(json{{"session_id", id}, {"prompt", "a flaky test"}}.dump()));
    const auto after = snapshot();
    EXPECT_EQ(after.first, before.first) << id;
    for (const auto& [path, state] : after.second) {
      // Whatever was written lies in the sessions folder.
      if (before.second.count(path) == 0) {
        EXPECT_EQ(fs::path(path).parent_path(), fs::path("t/quillstead/sessions")) << id;
      }
    }
  }
}

} // namespace
