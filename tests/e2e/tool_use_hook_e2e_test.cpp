// The pre-tool-use event as Claude Code and Codex send it: the files of a
// tool call select standards and skills by their `paths` globs.

#include "e2e_support.hpp"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>

using quillstead::e2e::expect_silence;
using quillstead::e2e::run_quillstead;
using quillstead::e2e::RunOptions;
using quillstead::e2e::RunResult;
using quillstead::e2e::standard_text;
using quillstead::e2e::TempDir;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The exact stdout when only sql-migrations is chosen: one JSON line whose additionalContext holds
// the standard's id and rule. The `\\n` in the C++ text is the JSON escape for a newline inside
// that context.
const std::string k_sql_answer =
    "{\"hookSpecificOutput\":{\"hookEventName\":\"PreToolUse\",\"additionalContext\":"
    "\"Relevant project standard(s):\\n- sql-migrations: Never edit an applied migration.\"}}\n";
// Only this line of the skill list is checked, and only by substring, so other skills and their
// order may change without breaking the tests.
const std::string k_design_line = "- frontend-design: Use when building or changing UI code";

// A git work tree pinning the recommended suite (whose frontend-design skill has
// only path globs), with a standard for migrations and one for tests.
class ToolUseHook : public ::testing::Test {
protected:
  // sql-migrations matches a file below db/migrations or any .sql file, and test-layout matches a
  // file below tests or the keyword flaky. src/app is made so that a run can use src as its
  // working folder.
  ToolUseHook() {
    fs::create_directories(m_repo / ".git");
    m_repo.write("quillstead.yaml", "version: 1\nsuites: [recommended@1]\n");
    m_repo.write("docs/quillstead/sql.md",
                 standard_text("sql-migrations", "paths: [\"db/migrations/**\", \"**/*.sql\"]\n",
                               "Never edit an applied migration."));
    m_repo.write("docs/quillstead/tests.md",
                 standard_text("test-layout", "keywords: [flaky]\npaths: [\"tests/**\"]\n",
                               "Keep one test file per module."));
    fs::create_directories(m_repo / "src/app");
  }

  // The event goes in as JSON on stdin, and the process runs in the repository or one of its
  // folders. TMPDIR points at m_tmp, so the session records land below m_tmp/quillstead/sessions,
  // where state() reads them and the last test locks them. Codex is the default tool.
  RunResult run(const std::string& event, const json& input, const std::string& tool = "codex",
                const fs::path& relative_cwd = {}) const {
    return run_quillstead(
        {"adapter-hook", tool, "--event", event},
        RunOptions{m_repo / relative_cwd, input.dump(), {{"TMPDIR", m_tmp.path().string()}}});
  }

  // Claude Code's event for a Read, Edit or Write: one absolute path.
  RunResult file_tool(const std::string& tool_name, const std::string& relative_path) const {
    // The cwd is the repository root, and file_path is absolute even though callers give it
    // relative to the repository.
    const json input = {{"session_id", "s1"},
                        {"cwd", m_repo.path().string()},
                        {"hook_event_name", "PreToolUse"},
                        {"tool_name", tool_name},
                        {"tool_input", {{"file_path", (m_repo / relative_path).string()}}}};
    return run("pre-tool-use", input, "claude-code");
  }

  // Codex's event for apply_patch, sent from a folder of the repository.
  RunResult patch(const std::string& text, const fs::path& relative_cwd = {}) const {
    // The event's cwd and the process's working folder are the same folder, so patch paths are
    // read relative to both. lexically_normal keeps a joined path such as repo/src in plain form.
    const json input = {{"session_id", "s1"},
                        {"cwd", (m_repo / relative_cwd).lexically_normal().string()},
                        {"hook_event_name", "PreToolUse"},
                        {"tool_name", "apply_patch"},
                        {"tool_input", {{"command", text}}}};
    return run("pre-tool-use", input, "codex", relative_cwd);
  }

  // The session record of s1, or "<missing>" when no run has stored one.
  std::string state() const { return m_tmp.read("quillstead/sessions/s1.json"); }

  TempDir m_repo;
  TempDir m_tmp;
};

// Each call uses the same session, so a standard given once stays given. Later calls in the
// migrations area are silent, and README.md matches nothing. The record stores sql-migrations at
// prompt count 0 because no prompt was ever submitted.
TEST_F(ToolUseHook, claude_code_calls_in_one_area_give_its_standard_once) {
  const RunResult read = file_tool("Read", "db/migrations/001_init.sql");
  EXPECT_EQ(read.status, 0);
  EXPECT_EQ(read.out, k_sql_answer);
  EXPECT_EQ(read.err, "");
  expect_silence(file_tool("Edit", "db/migrations/001_init.sql"));
  expect_silence(file_tool("Write", "db/migrations/002_more.sql"));
  expect_silence(file_tool("Read", "README.md"));
  EXPECT_EQ(state(), "{\"prompt_count\":0,\"last_injected_at\":{\"sql-migrations\":0}}");

  const RunResult component = file_tool("Write", "src/app/Button.tsx");
  // `rfind(x, 0) == 0` tests that the output starts with x. The skill answer is pinned only by its
  // start and by k_design_line.
  EXPECT_EQ(component.out.rfind("{\"hookSpecificOutput\":{\"hookEventName\":\"PreToolUse\","
                                "\"additionalContext\":\"Skill(s) that may help with this",
                                0),
            0U)
      << component.out;
  EXPECT_NE(component.out.find(k_design_line), std::string::npos) << component.out;
}

// From src, app/Button.tsx resolves to src/app/Button.tsx, which selects the frontend-design
// skill. ../db/migrations/002_more.sql resolves to db/migrations, which selects sql-migrations.
// Both go into one answer, standards first, a blank line, then skills.
TEST_F(ToolUseHook, codex_patch_names_its_files_relative_to_the_events_folder) {
  const RunResult result = patch("*** Begin Patch\n"
                                 "*** Update File: app/Button.tsx\n"
                                 "@@\n-a\n+b\n"
                                 "*** Add File: ../db/migrations/002_more.sql\n"
                                 "+ALTER TABLE t ADD c int;\n"
                                 "*** End Patch",
                                 "src");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const json answer = json::parse(result.out);
  // The answer holds only hookSpecificOutput, and that holds only hookEventName and
  // additionalContext.
  EXPECT_EQ(answer.size(), 1U);
  EXPECT_EQ(answer["hookSpecificOutput"].size(), 2U);
  EXPECT_EQ(answer["hookSpecificOutput"]["hookEventName"], "PreToolUse");
  const std::string context = answer["hookSpecificOutput"]["additionalContext"];
  EXPECT_EQ(context.rfind("Relevant project standard(s):\n- sql-migrations: Never edit an applied "
                          "migration.\n\nSkill(s) that may help with this",
                          0),
            0U)
      << context;
  EXPECT_NE(context.find(k_design_line), std::string::npos);
  // Sent from the repository root, this patch touches a migration and a UI file again. Both were
  // already given in this session, so it is silent.
  expect_silence(patch("*** Begin Patch\n*** Delete File: db/migrations/001_init.sql\n"
                       "*** Update File: src/app/Other.tsx\n*** End Patch\n"));
}

TEST_F(ToolUseHook, files_outside_the_repository_or_no_file_read_and_write_nothing) {
  // The inputs, in order, are: an absolute path outside the repository with no cwd; a patch that
  // climbs out of the repository; Bash, whose command is not a patch even when it looks like one;
  // a file_path that is not a string; no tool_name and a string tool_input; and an event that is a
  // bare JSON string instead of an object.
  const json inputs[] = {
      {{"session_id", "s1"}, {"tool_name", "Read"}, {"tool_input", {{"file_path", "/etc/a.sql"}}}},
      {{"session_id", "s1"},
       {"cwd", m_repo.path().string()},
       {"tool_name", "apply_patch"},
       {"tool_input", {{"command", "*** Add File: ../outside/x.sql\n+x\n"}}}},
      {{"session_id", "s1"},
       {"tool_name", "Bash"},
       {"tool_input", {{"command", "*** Add File: db/x.sql"}}}},
      {{"session_id", "s1"}, {"tool_name", "Read"}, {"tool_input", {{"file_path", 7}}}},
      {{"session_id", "s1"}, {"tool_input", "db/x.sql"}},
      "db/x.sql"};
  for (const json& input : inputs) {
    expect_silence(run("pre-tool-use", input));
  }
  // Input that is not JSON at all is also silent.
  expect_silence(run_quillstead({"adapter-hook", "codex", "--event", "pre-tool-use"},
                                RunOptions{m_repo.path(), "{not json", {}}));
  // No session folder exists, so none of these runs wrote a record.
  EXPECT_FALSE(fs::exists(m_tmp / "quillstead"));
}

// The keyword flaky in the prompt gives test-layout at prompt count 1. The Read below tests is
// then silent because that standard counts as given.
TEST_F(ToolUseHook, what_the_prompt_gave_counts_until_a_compaction) {
  const json prompt = {{"session_id", "s1"}, {"prompt", "a flaky test"}};
  EXPECT_NE(run("user-prompt-submit", prompt).out.find("- test-layout: Keep one test file"),
            std::string::npos);
  expect_silence(file_tool("Read", "tests/test_api.py"));

  // A resume keeps the record, so the next Read stays silent. The SessionStart answer shows that
  // the resume run itself did reply.
  const RunResult resumed = run("session-start", {{"session_id", "s1"}, {"source", "resume"}});
  EXPECT_NE(resumed.out.find("SessionStart"), std::string::npos);
  expect_silence(file_tool("Read", "tests/test_api.py"));

  // A compaction empties last_injected_at but keeps prompt_count, so the next Read gives
  // test-layout again and records it at count 1.
  run("session-start", {{"session_id", "s1"}, {"source", "compact"}});
  EXPECT_EQ(state(), "{\"prompt_count\":1,\"last_injected_at\":{}}");
  EXPECT_NE(file_tool("Read", "tests/test_api.py").out.find("- test-layout: Keep one test file"),
            std::string::npos);
  EXPECT_EQ(state(), "{\"prompt_count\":1,\"last_injected_at\":{\"test-layout\":1}}");
}

// Another run that holds the session for too long (here: the test) does not
// hold the tool up: the answer comes without the session's record, and
// nothing is stored.
// A run that waits in vain for its turn (another run holds the session and
// stores nothing) says nothing: without the record it could only repeat what
// another run of the session may just have given.
TEST_F(ToolUseHook, a_run_that_gives_up_its_turn_says_nothing) {
  const fs::path sessions = m_tmp / "quillstead" / "sessions";
  fs::create_directories(sessions);
  // The two folders get owner-only access before the test takes the lock.
  fs::permissions(m_tmp / "quillstead", fs::perms::owner_all);
  fs::permissions(sessions, fs::perms::owner_all);
  // The lock file sits next to the record, with `.lock` appended to its name.
  const int lock = ::open((sessions / "s1.json.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  // F_OFD_SETLK takes a write lock on this open file without waiting. With l_len left at 0, the
  // lock covers the whole file. While the lock is held, the run below cannot get its turn.
  ASSERT_EQ(::fcntl(lock, F_OFD_SETLK, &whole), 0);
  // The run that cannot get its turn answers nothing and, as the next line checks, stores no
  // record.
  expect_silence(file_tool("Read", "db/migrations/001_init.sql"));
  EXPECT_FALSE(fs::exists(sessions / "s1.json"));
  ::close(lock);
  // Closing the descriptor frees the lock. The next run then answers and stores the record, so the
  // one after it is silent, which shows the blocked run had recorded nothing.
  EXPECT_EQ(file_tool("Read", "db/migrations/001_init.sql").out, k_sql_answer);
  expect_silence(file_tool("Read", "db/migrations/001_init.sql"));
}

} // namespace
