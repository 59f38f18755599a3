/*
 * Runs each command after the folder it starts in has been deleted and checks its exit status, the
 * start of its standard output and its whole standard error. Each RemovedCase row is one command
 * with its expected results. The parameterized test builds a fresh parent holding a "gone" folder
 * for every row and hands that folder to run_quillstead_in_removed_dir. The test then confirms the
 * folder no longer exists. Commands that only read succeed with the defaults, while commands that
 * create files fail with the system's error text.
 */
#include "e2e_support.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using quillstead::e2e::run_quillstead_in_removed_dir;
using quillstead::e2e::RunOptions;
using quillstead::e2e::RunResult;
using quillstead::e2e::TempDir;

namespace {

namespace fs = std::filesystem;

// One row per command: status is the exact exit code, out_start is a prefix standard output must
// begin with (an empty prefix accepts any output), and err is the whole of standard error.
struct RemovedCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string out_start; // the start of standard output
  std::string err;
};

// Keeps test names readable in CTest's listing.
void PrintTo(const RemovedCase& c, std::ostream* os) {
  *os << c.name;
}

class RemovedDirectory : public ::testing::TestWithParam<RemovedCase> {};

// Without a current directory the root is "."; reading there finds nothing
// (the defaults apply) and creating files there fails with the system's text.
TEST_P(RemovedDirectory, command_works_against_the_relative_root) {
  TempDir parent;
  fs::create_directories(parent / "gone");
  // The standard input gives the hook a session id, and TMPDIR points at parent, which outlives
  // the removed folder.
  const RunResult result = run_quillstead_in_removed_dir(
      GetParam().args,
      RunOptions{parent / "gone", "{\"session_id\":\"s\"}", {{"TMPDIR", parent.path().string()}}});
  EXPECT_FALSE(fs::exists(parent / "gone"));
  EXPECT_EQ(result.status, GetParam().status) << result.err;
  // rfind with position 0 only tests for a match at the very start, so this is a prefix check.
  EXPECT_EQ(result.out.rfind(GetParam().out_start, 0), 0U) << result.out;
  EXPECT_EQ(result.err, GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, RemovedDirectory,
    ::testing::Values(
        RemovedCase{"check", {"check"}, 0, "quillstead check: 44 standards, no problems\n", ""},
        RemovedCase{
            "context",
            {"context"},
            0,
            "[{\"id\":\"secrets-and-security\",\"path\":\"standards/secrets-and-security.md\"",
            ""},
        RemovedCase{"doctor",
                    {"doctor"},
                    0,
                    "quillstead doctor: 44 standards, adapters enabled: none\n",
                    ""},
        RemovedCase{"update",
                    {"update"},
                    0,
                    "quillstead update: 0 suite(s) updated, 0 adapter(s) resynced\n",
                    ""},
        RemovedCase{"adapter_hook",
                    {"adapter-hook", "codex", "--event", "session-start"},
                    0,
                    "{\"hookSpecificOutput\":{\"hookEventName\":\"SessionStart\"",
                    ""},
        RemovedCase{
            "init", {"init"}, 1, "", "quillstead init: No such file or directory (os error 2)\n"},
        RemovedCase{"adapters_enable",
                    {"adapters", "enable", "codex"},
                    1,
                    "",
                    "quillstead adapters enable: No such file or directory (os error 2)\n"}),
    [](const ::testing::TestParamInfo<RemovedCase>& param_info) {
      // Test names come from the name field, so each must be unique and made only of letters,
      // digits and underscores, hence "adapter_hook" rather than "adapter-hook".
      return std::string(param_info.param.name);
    });

} // namespace
