#include "e2e_support.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using quillstead::e2e::run_quillstead;
using quillstead::e2e::RunOptions;
using quillstead::e2e::RunResult;
using quillstead::e2e::standard_text;
using quillstead::e2e::TempDir;

namespace {

namespace fs = std::filesystem;

std::string must_read_standard(const std::string& id) {
  return standard_text(id, "must-read: true\n");
}

std::string session_start_answer(const std::string& id) {
  return "{\"hookSpecificOutput\":{\"hookEventName\":\"SessionStart\",\"additionalContext\":"
         "\"Relevant project standard(s):\\n- " +
         id + ": Rule of " + id + ".\"}}\n";
}

// A git work tree whose top holds the configuration: no suites, so the only
// standard it can name at session start is its own "outer".
class HookRoot : public ::testing::Test {
protected:
  HookRoot() {
    fs::create_directories(m_top / ".git");
    m_top.write("quillstead.yaml", "version: 1\n");
    m_top.write("docs/quillstead/outer.md", must_read_standard("outer"));
  }

  RunResult session_start(const fs::path& relative_cwd) const {
    fs::create_directories(m_top / relative_cwd);
    return run_quillstead(
        {"adapter-hook", "codex", "--event", "session-start"},
        RunOptions{m_top / relative_cwd, "{}", {{"TMPDIR", m_tmp.path().string()}}});
  }

  TempDir m_top;
  TempDir m_tmp;
};

TEST_F(HookRoot, subdirectory_is_served_by_the_configuration_above_it) {
  const RunResult result = session_start("src/deep");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, session_start_answer("outer"));
  EXPECT_EQ(result.err, "");
}

TEST_F(HookRoot, nearest_configuration_wins) {
  m_top.write("pkg/quillstead.yaml", "version: 1\n");
  m_top.write("pkg/docs/quillstead/inner.md", must_read_standard("inner"));
  EXPECT_EQ(session_start("pkg").out, session_start_answer("inner"));
  EXPECT_EQ(session_start("pkg/src").out, session_start_answer("inner"));
}

// A nested work tree (a submodule, or a linked work tree with its `.git` file)
// that has no configuration of its own is served by its own top: the default
// setup, with the catalog's suite and the documents under its top, and nothing
// of "outer".
TEST_F(HookRoot, search_stops_at_the_top_of_a_nested_work_tree) {
  struct Case {
    const char* top;
    bool git_is_file; // a worktree or submodule names its git directory in a file
    const char* cwd;
  };
  const Case cases[] = {
      {"one", false, "one/src"},
      {"two", false, "two"},
      {"three", true, "three/src/deep"},
  };
  for (const Case& c : cases) {
    const fs::path top = c.top;
    if (c.git_is_file) {
      m_top.write(top / ".git", "gitdir: ../.git/worktrees/nested\n");
    } else {
      fs::create_directories(m_top / top / ".git");
    }
    m_top.write(top / "docs/quillstead/nested.md", must_read_standard("nested"));
    const RunResult result = session_start(c.cwd);
    EXPECT_EQ(result.status, 0) << c.cwd;
    EXPECT_EQ(result.out.find("outer"), std::string::npos) << c.cwd << ": " << result.out;
    EXPECT_NE(result.out.find("- nested: Rule of nested."), std::string::npos) << c.cwd;
    EXPECT_NE(result.out.find("- concise-communication: "), std::string::npos) << c.cwd;
  }
}

// Outside any work tree the hook does not look up at all: a quillstead.yaml
// planted in a shared folder above must not reach the agent.
TEST_F(HookRoot, outside_a_work_tree_the_current_folder_is_the_root) {
  TempDir shared;
  shared.write("quillstead.yaml", "version: 1\n");
  shared.write("docs/quillstead/planted.md", must_read_standard("planted"));
  fs::create_directories(shared / "project/src");
  const RunResult result =
      run_quillstead({"adapter-hook", "codex", "--event", "session-start"},
                     RunOptions{shared / "project/src", "{}", {{"TMPDIR", m_tmp.path().string()}}});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.find("planted"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("- concise-communication: "), std::string::npos) << result.out;
}

// A quillstead.yaml that leads nowhere still marks the root, and is reported
// rather than taken for an absent file, whose defaults would quietly serve
// another setup than the one its author meant.
TEST_F(HookRoot, dangling_configuration_link_is_reported_not_replaced_by_defaults) {
  fs::create_directories(m_top / "pkg/src");
  fs::create_symlink("missing.yaml", m_top / "pkg/quillstead.yaml");
  const std::string message =
      "`quillstead.yaml` is a symbolic link to `missing.yaml`, which does not exist";
  for (const std::string command : {"check", "context", "doctor", "update"}) {
    const RunResult result = run_quillstead({command}, RunOptions{m_top / "pkg/src", "", {}});
    EXPECT_EQ(result.status, 1) << command;
    EXPECT_EQ(result.err, "quillstead " + command + ": " + message + "\n");
  }
  const RunResult hook = session_start("pkg/src");
  EXPECT_EQ(hook.status, 0);
  EXPECT_EQ(hook.out, "");
  EXPECT_EQ(hook.err, "");
}

TEST_F(HookRoot, configuration_above_that_does_not_load_silences_the_hook) {
  m_top.write("quillstead.yaml", "version: [\n");
  const RunResult result = session_start("src");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
}

// Every command but `init` works on the same root as the hook.
class SubfolderCommand : public HookRoot {
protected:
  RunResult run_in_src(const std::vector<std::string>& args) const {
    fs::create_directories(m_top / "src");
    return run_quillstead(args, RunOptions{m_top / "src", "", {}});
  }
};

TEST_F(SubfolderCommand, reads_the_repository_at_the_root) {
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"check"}, "quillstead check: 1 standards, no problems\n"},
      {{"doctor"}, "quillstead doctor: 1 standards, adapters enabled: none\n"},
      {{"context"},
       "[{\"id\":\"outer\",\"path\":\"" + (m_top / "docs/quillstead/outer.md").string() +
           "\",\"rule\":\"Rule of outer.\",\"relates-to\":[]}]\n"},
  };
  for (const auto& c : cases) {
    const RunResult result = run_in_src(c.args);
    EXPECT_EQ(result.status, 0) << c.args[0] << ": " << result.err;
    EXPECT_EQ(result.out, c.out);
  }
}

TEST_F(SubfolderCommand, check_reports_the_problem_of_the_root) {
  m_top.write("docs/quillstead/broken.md", "broken");
  const RunResult result = run_in_src({"check"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "quillstead check: invalid standard document: document must start with a "
                        "frontmatter block\n");
}

TEST_F(SubfolderCommand, adapters_enable_configures_the_root) {
  const RunResult result = run_in_src({"adapters", "enable", "codex"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "quillstead adapters enable codex: quillstead.yaml updated, " +
                            (m_top / ".codex/hooks.json").string() +
                            " updated, 0 skill(s) installed\n");
  EXPECT_EQ(m_top.read("quillstead.yaml"), "version: 1\nadapters:\n  codex: true\n");
  EXPECT_FALSE(fs::exists(m_top / "src/quillstead.yaml"));
  EXPECT_FALSE(fs::exists(m_top / "src/.codex"));
}

// `init` starts a repository where it is run, even inside another one.
TEST_F(SubfolderCommand, init_works_on_the_current_folder) {
  const RunResult result = run_in_src({"init"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::exists(m_top / "src/quillstead.yaml"));
  EXPECT_EQ(m_top.read("quillstead.yaml"), "version: 1\n");
}

// The home folder holds the agent tools' user-wide settings: setting up there
// would put the hook into every project. It is told by device and inode, so a
// HOME that names it through a link is the same folder; inside a work tree
// (a home kept in git) it is a project like any other.
TEST(HomeFolder, set_up_is_refused_there_outside_a_work_tree) {
  struct Case {
    const char* name;
    const char* home;  // HOME, relative to the sandbox
    const char* start; // relative to the sandbox
    bool work_tree;    // the home folder holds `.git`
    bool refused;
  };
  const Case cases[] = {
      {"the home folder", "me", "me", false, true},
      {"HOME through a link", "link-to-me", "me", false, true},
      {"HOME with a trailing slash", "me/", "me", false, true},
      {"a project folder in it", "me", "me/project", false, false},
      {"a home folder kept in git", "me", "me", true, false},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"init"},
          std::vector<std::string>{"adapters", "enable", "codex"}}) {
      TempDir sandbox;
      fs::create_directories(sandbox / "me/project");
      fs::create_directory_symlink("me", sandbox / "link-to-me");
      if (c.work_tree) {
        fs::create_directories(sandbox / "me/.git");
      }
      const std::string home = (sandbox / c.home).string();
      const RunResult result =
          run_quillstead(args, RunOptions{sandbox / c.start, "", {{"HOME", home}}});
      const std::string command = args.size() > 1 ? "adapters enable" : "init";
      if (!c.refused) {
        EXPECT_EQ(result.status, 0) << c.name << ", " << command << ": " << result.err;
        continue;
      }
      EXPECT_EQ(result.status, 1) << c.name << ", " << command;
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err,
                "quillstead " + command + ": `" + home +
                    "` is your home folder, not a project: the agent tools' settings there "
                    "(~/.claude/settings.json and the like) apply to every project, so "
                    "quillstead is not set up here; run this in a project's folder\n")
          << c.name;
      EXPECT_FALSE(fs::exists(sandbox / "me/quillstead.yaml")) << c.name;
      EXPECT_FALSE(fs::exists(sandbox / "me/.codex")) << c.name;
    }
  }
}

} // namespace
