// Files of another user of the machine: a quillstead.yaml, a `.git` or a
// standards folder that belongs neither to the user running the command nor to
// root is not used. Every command fails naming it and its owner, and the hook
// stays silent. A run as root also trusts the owner of the folder it starts in
// and the user SUDO_UID names, so CI checkouts and sudo keep working.
//
// The tests run as root: files are handed to the user nobody or to a user id
// with no account, and the runs as a user switch to nobody.

#include "e2e_support.hpp"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using quillstead::e2e::expect_silence;
using quillstead::e2e::run_quillstead;
using quillstead::e2e::RunOptions;
using quillstead::e2e::RunResult;
using quillstead::e2e::standard_text;
using quillstead::e2e::TempDir;

namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds k_run_timeout{60};
constexpr unsigned k_root = 0;
constexpr unsigned k_nobody = 65534;
constexpr unsigned k_stranger = 4242; // a user id with no account
const std::string k_nobody_text = "user, nobody (uid 65534),";
const std::string k_stranger_text = "user (uid 4242),";

// "dir/" is a folder, "name -> target" a link, a .md file a must-read standard
// named after it, any other file "version: 1" (a configuration without suites).
struct Entry {
  std::string layout;
  unsigned owner;
};

struct OwnerCase {
  const char* name;
  std::optional<unsigned> run_as;
  unsigned start_owner; // of the folder "work", where the runs start
  std::vector<Entry> entries;
  std::map<std::string, std::string> env;
  std::string refused;    // the path the message names, under the top; "" when trusted
  std::string owner_text; // how the message names the refused path's owner
  bool through_link = false;
};

void make_entry(const fs::path& top, const Entry& entry) {
  const std::size_t arrow = entry.layout.find(" -> ");
  const fs::path path = top / entry.layout.substr(0, arrow);
  fs::create_directories(path.parent_path());
  if (arrow != std::string::npos) {
    fs::create_symlink(entry.layout.substr(arrow + 4), path);
  } else if (entry.layout.ends_with('/')) {
    fs::create_directories(path);
  } else {
    const std::string id = path.stem().string();
    quillstead::e2e::write_file(
        path, path.extension() == ".md" ? standard_text(id, "must-read: true\n") : "version: 1\n");
  }
  ASSERT_EQ(::lchown(path.c_str(), entry.owner, entry.owner), 0) << entry.layout;
}

// Every folder open to all, every file readable by all, so that only the
// owners differ between the cases.
void open_to_everyone(const fs::path& top) {
  fs::permissions(top, fs::perms(0755));
  for (const auto& entry : fs::recursive_directory_iterator(top)) {
    if (entry.is_symlink()) {
      continue;
    }
    fs::permissions(entry.path(), entry.is_directory() ? fs::perms(0755) : fs::perms(0644));
  }
}

std::string refusal(const fs::path& path, const OwnerCase& c) {
  return "`" + path.string() + (c.through_link ? "` leads to a file that belongs" : "` belongs") +
         " to another " + c.owner_text +
         " so it is not used; if you trust it, take ownership of it (chown) or run quillstead as "
         "that user";
}

TEST(Ownership, entries_of_untrusted_users_are_refused_and_trusted_ones_used) {
  if (::geteuid() != 0 || !quillstead::e2e::others_may_run_quillstead()) {
    GTEST_SKIP() << "needs root, and a program the user nobody can run";
  }
  const std::vector<Entry> planted = {{"work/docs/quillstead/planted.md", k_root}};
  const OwnerCase cases[] = {
      // As root.
      {"root: another user's configuration where it starts",
       std::nullopt,
       k_root,
       {{"work/quillstead.yaml", k_nobody}},
       {},
       "work/quillstead.yaml",
       k_nobody_text},
      {"root: another user's .git above",
       std::nullopt,
       k_root,
       {{".git/", k_nobody}, {"work/quillstead.yaml", k_root}},
       {},
       ".git",
       k_nobody_text},
      {"root: another user's standards folder",
       std::nullopt,
       k_root,
       {{"work/docs/quillstead/", k_nobody}},
       {},
       "work/docs/quillstead",
       k_nobody_text},
      {"root: a configuration that links to another user's file",
       std::nullopt,
       k_root,
       {{"work/theirs.yaml", k_nobody}, {"work/quillstead.yaml -> theirs.yaml", k_root}},
       {},
       "work/quillstead.yaml",
       k_nobody_text,
       true},
      {"root in a user's checkout: that user's files",
       std::nullopt,
       k_nobody,
       {{"work/.git/", k_nobody},
        {"work/quillstead.yaml", k_nobody},
        {"work/docs/quillstead/", k_nobody}},
       {},
       "",
       ""},
      {"root in a user's checkout: a third user's .git above",
       std::nullopt,
       k_nobody,
       {{".git/", k_stranger}, {"work/quillstead.yaml", k_nobody}},
       {},
       ".git",
       k_stranger_text},
      {"root by sudo: the sudo user's configuration",
       std::nullopt,
       k_root,
       {{"work/quillstead.yaml", k_nobody}},
       {{"SUDO_UID", std::to_string(k_nobody)}},
       "",
       ""},
      {"root by sudo: another user's configuration",
       std::nullopt,
       k_root,
       {{"work/quillstead.yaml", k_stranger}},
       {{"SUDO_UID", std::to_string(k_nobody)}},
       "work/quillstead.yaml",
       k_stranger_text},
      {"root: another user's configuration above, in no work tree, is not used",
       std::nullopt,
       k_root,
       {{"quillstead.yaml", k_nobody}},
       {},
       "",
       ""},
      // As a user.
      {"a user: root's files",
       k_nobody,
       k_root,
       {{".git/", k_root}, {"work/quillstead.yaml", k_root}, {"work/docs/quillstead/", k_root}},
       {},
       "",
       ""},
      {"a user: another user's .git above",
       k_nobody,
       k_root,
       {{".git/", k_stranger}, {"work/quillstead.yaml", k_nobody}},
       {},
       ".git",
       k_stranger_text},
      {"a user: another user's configuration in the folder it starts in, theirs too",
       k_nobody,
       k_stranger,
       {{"work/quillstead.yaml", k_stranger}},
       {},
       "work/quillstead.yaml",
       k_stranger_text},
      {"a user: another user's standards folder",
       k_nobody,
       k_root,
       {{"work/docs/quillstead/", k_stranger}},
       {{"SUDO_UID", std::to_string(k_stranger)}},
       "work/docs/quillstead",
       k_stranger_text},
  };
  for (const OwnerCase& c : cases) {
    TempDir top;
    TempDir state; // the hook's TMPDIR
    ASSERT_EQ(::chown(state.path().c_str(), c.run_as.value_or(k_root), k_root), 0);
    fs::create_directories(top / "work");
    for (const Entry& entry : c.entries) {
      make_entry(top.path(), entry);
    }
    for (const Entry& entry : planted) {
      make_entry(top.path(), entry);
    }
    open_to_everyone(top.path());
    ASSERT_EQ(::chown((top / "work").c_str(), c.start_owner, c.start_owner), 0);

    RunOptions options{top / "work", "", c.env};
    options.env["TMPDIR"] = state.path().string();
    options.run_as = c.run_as;
    options.timeout = k_run_timeout;
    const RunResult check = run_quillstead({"check"}, options);
    options.stdin_text = R"({"session_id":"s1"})";
    const RunResult hook =
        run_quillstead({"adapter-hook", "codex", "--event", "session-start"}, options);

    if (c.refused.empty()) {
      EXPECT_EQ(check.status, 0) << c.name << ": " << check.err;
      EXPECT_EQ(check.out.rfind("quillstead check: ", 0), 0U) << c.name << ": " << check.out;
      EXPECT_NE(hook.out.find("- planted: Rule of planted."), std::string::npos)
          << c.name << ": " << hook.out;
      continue;
    }
    EXPECT_EQ(check.status, 1) << c.name;
    EXPECT_EQ(check.out, "") << c.name;
    EXPECT_EQ(check.err, "quillstead check: " + refusal(top / c.refused, c) + "\n") << c.name;
    EXPECT_EQ(hook.status, 0) << c.name;
    EXPECT_EQ(hook.out, "") << c.name;
    EXPECT_EQ(hook.err, "") << c.name;
    EXPECT_FALSE(fs::exists(state / "quillstead/sessions/s1.json")) << c.name;
  }
}

// Every command that reads the repository refuses the same way, with its own name.
TEST(Ownership, every_command_names_the_refused_path) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "handing files to another user needs root";
  }
  TempDir top;
  top.write("quillstead.yaml", "version: 1\n");
  ASSERT_EQ(::chown((top / "quillstead.yaml").c_str(), k_nobody, k_nobody), 0);
  const std::string message = "`" + (top / "quillstead.yaml").string() +
                              "` belongs to another user, nobody (uid 65534), so it is not "
                              "used; if you trust it, take ownership of it (chown) or run "
                              "quillstead as that user";
  const std::vector<std::vector<std::string>> commands = {
      {"check"},  {"check", "--all"}, {"context"},   {"doctor"}, {"adapters", "enable", "codex"},
      {"update"}, {"list"},           {"show", "x"},
  };
  for (const auto& args : commands) {
    const RunResult result = run_quillstead(args, RunOptions{top.path(), "", {}});
    const std::string command = args[0] == "adapters" ? "adapters enable" : args[0];
    EXPECT_EQ(result.status, 1) << command;
    EXPECT_EQ(result.out, "") << command;
    EXPECT_EQ(result.err, "quillstead " + command + ": " + message + "\n") << command;
  }
  EXPECT_EQ(top.list(), std::vector<std::string>{"quillstead.yaml"});
}

} // namespace
