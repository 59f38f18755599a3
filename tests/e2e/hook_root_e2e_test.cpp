#include "e2e_support.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using quillstead::e2e::run_quillstead;
using quillstead::e2e::RunOptions;
using quillstead::e2e::RunResult;
using quillstead::e2e::TempDir;

namespace {

namespace fs = std::filesystem;

std::string must_read_standard(const std::string& id) {
  return "---\nid: " + id + "\ntitle: T\nmust-read: true\n---\n\n## Rule\n\nRule of " + id + ".\n";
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

// A nested work tree without its own configuration keeps its own directory as
// the root: the default setup, which pins the catalog's suite and knows nothing
// of "outer".
TEST_F(HookRoot, search_stops_at_the_top_of_a_nested_work_tree) {
  struct Case {
    const char* git_entry;
    bool git_is_file; // a worktree or submodule names its git directory in a file
    const char* cwd;
  };
  const Case cases[] = {
      {"one/.git", false, "one/src"},
      {"two/.git", false, "two"},
      {"three/.git", true, "three/src"},
  };
  for (const Case& c : cases) {
    if (c.git_is_file) {
      m_top.write(c.git_entry, "gitdir: ../.git/worktrees/nested\n");
    } else {
      fs::create_directories(m_top / c.git_entry);
    }
    const RunResult result = session_start(c.cwd);
    EXPECT_EQ(result.status, 0) << c.cwd;
    EXPECT_EQ(result.out.find("outer"), std::string::npos) << c.cwd << ": " << result.out;
    EXPECT_NE(result.out.find("- concise-communication: "), std::string::npos) << c.cwd;
  }
}

TEST_F(HookRoot, configuration_above_that_does_not_load_silences_the_hook) {
  m_top.write("quillstead.yaml", "version: [\n");
  const RunResult result = session_start("src");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
}

} // namespace
