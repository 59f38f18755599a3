// A folder whose absolute path is longer than PATH_MAX: every path into it
// fails with "File name too long". A failure to look is never taken for an
// absent file, so a repository there is reported as unreadable instead of
// passing as an empty one; a working folder that deep below a repository's root
// still finds the root, which is searched through open folders.

#include "e2e_support.hpp"
#include "long_path_dir.hpp"

#include <climits>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using quillstead::e2e::expect_silence;
using quillstead::e2e::run_quillstead;
using quillstead::e2e::RunOptions;
using quillstead::e2e::RunResult;
using quillstead::e2e::standard_text;
using quillstead::e2e::TempDir;
using quillstead::test_support::LongPathDir;

namespace {

namespace fs = std::filesystem;

class LongPath : public ::testing::Test {
protected:
  RunResult run_deep(const std::vector<std::string>& args, const std::string& input = "") const {
    return run_quillstead(
        args, RunOptions{m_dir.deep_path(), input, {{"TMPDIR", m_tmp.path().string()}}});
  }

  LongPathDir m_dir;
  TempDir m_tmp;
};

// The repository itself lies too deep: its configuration cannot be looked for,
// and its broken standard must not pass as "no problems".
TEST_F(LongPath, repository_too_deep_to_read_is_reported_not_passed) {
  ASSERT_GT(m_dir.deep_path().native().size(), static_cast<std::size_t>(PATH_MAX));
  m_dir.make_folder(".git");
  m_dir.write("docs/quillstead/broken.md", "broken");
  const std::string unreadable =
      "cannot tell whether `quillstead.yaml` exists: File name too long (os error 36)";
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"check"}, {"context"}, {"doctor"}, {"list"}}) {
    const RunResult result = run_deep(args);
    EXPECT_EQ(result.status, 1) << args[0];
    EXPECT_EQ(result.out, "") << args[0];
    EXPECT_EQ(result.err, "quillstead " + args[0] + ": " + unreadable + "\n") << args[0];
  }
  const RunResult all = run_deep({"check", "--all"});
  EXPECT_EQ(all.status, 1);
  EXPECT_NE(all.out.find(unreadable), std::string::npos) << all.out;

  expect_silence(run_deep({"adapter-hook", "codex", "--event", "session-start"}, "{}"));

  // Writing needs the path too: the commands fail before writing anything.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"init"}, {"update"}, {"adapters", "enable", "codex"}}) {
    const RunResult result = run_deep(args);
    EXPECT_EQ(result.status, 1) << args[0];
    EXPECT_NE(result.err.find("File name too long (os error 36)"), std::string::npos) << result.err;
  }
  EXPECT_FALSE(m_dir.has("quillstead.yaml"));
  EXPECT_FALSE(m_dir.has(".codex"));
}

// The working folder lies deep below a repository whose root has a short path:
// the search upwards goes through open folders, so the root is found and used.
TEST_F(LongPath, working_folder_deep_below_the_root_finds_it) {
  const TempDir& top = m_dir.top();
  top.write("quillstead.yaml", "version: 1\n");
  top.write("docs/quillstead/outer.md", standard_text("outer", "must-read: true\n"));
  fs::create_directories(top / ".git");

  const RunResult check = run_deep({"check"});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out, "quillstead check: 1 standards, no problems\n");
  const RunResult hook = run_deep({"adapter-hook", "codex", "--event", "session-start"}, "{}");
  EXPECT_NE(hook.out.find("- outer: Rule of outer."), std::string::npos) << hook.out;
}

} // namespace
