/*
 * Exercises `adapters enable` and `adapter-hook` for gemini-cli, copilot-cli and qwen-code: the
 * hook files each tool gets, the answer shape each one reads, and how repeats are suppressed
 * within a session. grouped_file and k_copilot_file build the expected hook files, and enable_line
 * builds the expected report. The MoreToolsHook fixture points TMPDIR at its own folder, so
 * session state lands under m_tmp/quillstead/sessions, where has_state and direct reads inspect
 * it. Later cases cover Qwen's empty prompt events, Gemini's injected prefix, and Claude Code
 * entries run by Copilot.
 */
#include "e2e_support.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using quillstead::e2e::run_in;
using quillstead::e2e::run_quillstead;
using quillstead::e2e::RunOptions;
using quillstead::e2e::RunResult;
using quillstead::e2e::standard_text;
using quillstead::e2e::TempDir;

// Gemini CLI, GitHub Copilot CLI and Qwen Code: their hook files, their
// answers, and Copilot's runs of Claude Code's entries.

namespace {

namespace fs = std::filesystem;

// The exact command line written into hook files; tests also search file text for it.
std::string command(const std::string& tool, const std::string& event) {
  return "quillstead adapter-hook " + tool + " --event " + event;
}

// key is the tool's own event name in the file, event is the name passed to `--event`, and an
// empty matcher means the group has no "matcher" member.
struct Entry {
  std::string key;
  std::string event;
  std::string matcher;
};

// Claude Code's grouped layout, under the tool's own event keys (given sorted).
std::string grouped_file(const std::string& tool, const std::vector<Entry>& entries) {
  // Members appear sorted, so "hooks" precedes "matcher"; the last entry is found by address
  // against back(), which means entries must not be empty.
  std::string text = "{\n  \"hooks\": {\n";
  for (const Entry& entry : entries) {
    text += "    \"" + entry.key + "\": [\n      {\n        \"hooks\": [\n          {\n" +
            "            \"command\": \"" + command(tool, entry.event) +
            "\",\n            \"type\": \"command\"\n          }\n        ]" +
            (entry.matcher.empty() ? "" : ",\n        \"matcher\": \"" + entry.matcher + "\"") +
            "\n      }\n    ]" + (&entry == &entries.back() ? "\n" : ",\n");
  }
  // The file ends with a newline after the closing brace.
  return text + "  }\n}\n";
}

// Copilot's layout is flat, not grouped: each entry carries "bash" and "timeoutSec" directly, and
// the file has a top-level "version" of 1.
const std::string k_copilot_file =
    "{\n"
    "  \"hooks\": {\n"
    "    \"preToolUse\": [\n"
    "      {\n"
    "        \"bash\": \"quillstead adapter-hook copilot-cli --event pre-tool-use\",\n"
    "        \"matcher\": \"view|create|edit|apply_patch\",\n"
    "        \"timeoutSec\": 30,\n"
    "        \"type\": \"command\"\n"
    "      }\n"
    "    ],\n"
    "    \"sessionStart\": [\n"
    "      {\n"
    "        \"bash\": \"quillstead adapter-hook copilot-cli --event session-start\",\n"
    "        \"timeoutSec\": 30,\n"
    "        \"type\": \"command\"\n"
    "      }\n"
    "    ],\n"
    "    \"userPromptSubmitted\": [\n"
    "      {\n"
    "        \"bash\": \"quillstead adapter-hook copilot-cli --event user-prompt-submit\",\n"
    "        \"timeoutSec\": 30,\n"
    "        \"type\": \"command\"\n"
    "      }\n"
    "    ]\n"
    "  },\n"
    "  \"version\": 1\n"
    "}\n";

// One flag covers both files; the hook file is reported by its absolute path, and the skill count
// is the number installed by this run.
std::string enable_line(const TempDir& repo, const std::string& tool, const std::string& file,
                        bool updated, int skills) {
  const std::string flag = updated ? "updated" : "already configured";
  return "quillstead adapters enable " + tool + ": quillstead.yaml " + flag + ", " +
         (repo / file).string() + " " + flag + ", " + std::to_string(skills) +
         " skill(s) installed\n";
}

struct ToolFile {
  std::string tool;
  std::string file;
  std::string text;
};

// Gemini enters the file-tool event under AfterTool and Qwen under PostToolUse, each with a
// matcher over its own file tools.
TEST(MoreToolsEnable, each_tool_gets_its_own_hook_file_and_a_rerun_changes_nothing) {
  const std::vector<ToolFile> cases = {
      {"gemini-cli", ".gemini/settings.json",
       grouped_file("gemini-cli",
                    {{"AfterTool", "pre-tool-use", "^(read_file|write_file|replace)$"},
                     {"BeforeAgent", "user-prompt-submit", ""},
                     {"SessionStart", "session-start", ""}})},
      {"copilot-cli", ".github/hooks/quillstead.json", k_copilot_file},
      {"qwen-code", ".qwen/settings.json",
       grouped_file("qwen-code", {{"PostToolUse", "pre-tool-use", "^(read_file|write_file|edit)$"},
                                  {"SessionStart", "session-start", ""},
                                  {"UserPromptSubmit", "user-prompt-submit", ""}})},
  };
  for (const ToolFile& tool : cases) {
    SCOPED_TRACE(tool.tool);
    TempDir repo;
    RunResult first = run_in(repo, {"adapters", "enable", tool.tool});
    EXPECT_EQ(first.status, 0) << first.err;
    // The first run writes everything and installs 37 skills; the rerun reports "already
    // configured" and 0 skills, and leaves the file identical.
    EXPECT_EQ(first.out, enable_line(repo, tool.tool, tool.file, true, 37));
    EXPECT_EQ(repo.read(tool.file), tool.text);
    RunResult again = run_in(repo, {"adapters", "enable", tool.tool});
    EXPECT_EQ(again.out, enable_line(repo, tool.tool, tool.file, false, 0));
    EXPECT_EQ(repo.read(tool.file), tool.text);
  }
}

// All four tools install skills into .agents/skills, so only the first enable installs them; the
// later ones still report "updated" for their own new hook files.
TEST(MoreToolsEnable, tools_that_share_agents_skills_get_each_skill_installed_once) {
  TempDir repo;
  std::vector<std::string> lines;
  for (const std::string tool : {"codex", "gemini-cli", "copilot-cli", "qwen-code"}) {
    lines.push_back(run_in(repo, {"adapters", "enable", tool}).out);
  }
  EXPECT_TRUE(lines[0].ends_with(", 37 skill(s) installed\n")) << lines[0];
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].ends_with(" updated, 0 skill(s) installed\n")) << lines[i];
  }
  std::size_t skills = 0;
  // Counting SKILL.md files confirms exactly 37 skills, each installed once.
  for (const auto& entry : fs::directory_iterator(repo / ".agents/skills")) {
    skills += fs::is_regular_file(entry.path() / "SKILL.md") ? 1 : 0;
  }
  EXPECT_EQ(skills, 37U);
  EXPECT_FALSE(fs::exists(repo / ".claude"));
  // update resyncs all four enabled adapters, and doctor lists them sorted by name.
  EXPECT_EQ(run_in(repo, {"update"}).out,
            "quillstead update: 0 suite(s) updated, 4 adapter(s) resynced\n");
  // 19 is the length of "quillstead doctor: ".
  EXPECT_EQ(run_in(repo, {"doctor"}).out.substr(0, 19), "quillstead doctor: ");
  EXPECT_NE(run_in(repo, {"doctor"}).out.find("codex, copilot-cli, gemini-cli, qwen-code"),
            std::string::npos);
}

// Qwen Code adds "$version" and rewrites the file in its own layout when it
// runs; the entries are still found, and a file written before the tool-use
// entry existed gains just that entry.
TEST(MoreToolsEnable, a_qwen_settings_file_rewritten_by_qwen_is_left_as_it_is) {
  // Qwen's own layout puts matcher before hooks and type before command, and differs from
  // grouped_file's sorted order.
  const auto group = [](const std::string& key, const std::string& event,
                        const std::string& matcher) {
    return "    \"" + key + "\": [\n      {\n" +
           (matcher.empty() ? "" : "        \"matcher\": \"" + matcher + "\",\n") +
           "        \"hooks\": [\n          {\n            \"type\": \"command\",\n"
           "            \"command\": \"" +
           command("qwen-code", event) + "\"\n          }\n        ]\n      }\n    ]";
  };
  // A file holding only two of the three groups, as written before the file-tool entry existed.
  const std::string before = group("SessionStart", "session-start", "") + ",\n" +
                             group("UserPromptSubmit", "user-prompt-submit", "");
  const std::string tool_use =
      group("PostToolUse", "pre-tool-use", "^(read_file|write_file|edit)$");
  // Adds Qwen's "$version" member and leaves off the final newline, unlike files quillstead
  // writes.
  const auto file = [](const std::string& groups) {
    return "{\n  \"hooks\": {\n" + groups + "\n  },\n  \"$version\": 4\n}";
  };
  TempDir repo;
  run_in(repo, {"adapters", "enable", "qwen-code"});
  // With all three groups present the file counts as configured, and its foreign layout must
  // survive byte for byte.
  const std::string rewritten = file(before + ",\n" + tool_use);
  repo.write(".qwen/settings.json", rewritten);
  RunResult again = run_in(repo, {"adapters", "enable", "qwen-code"});
  EXPECT_EQ(again.out, enable_line(repo, "qwen-code", ".qwen/settings.json", false, 0));
  EXPECT_EQ(repo.read(".qwen/settings.json"), rewritten);

  // Missing only PostToolUse, the file is reported "updated" while "$version" is kept.
  repo.write(".qwen/settings.json", file(before));
  EXPECT_EQ(run_in(repo, {"adapters", "enable", "qwen-code"}).out,
            "quillstead adapters enable qwen-code: quillstead.yaml already configured, " +
                (repo / ".qwen/settings.json").string() + " updated, 0 skill(s) installed\n");
  const std::string updated = repo.read(".qwen/settings.json");
  EXPECT_NE(updated.find("\"$version\": 4"), std::string::npos) << updated;
  // find equal to rfind means the command occurs at most once; the PostToolUse check below shows
  // the entry was added.
  EXPECT_EQ(updated.find(command("qwen-code", "pre-tool-use")),
            updated.rfind(command("qwen-code", "pre-tool-use")));
  EXPECT_NE(updated.find("\"PostToolUse\""), std::string::npos) << updated;
}

TEST(MoreToolsEnable, a_copilot_file_keeps_its_entries_and_refuses_another_version) {
  TempDir repo;
  // An existing entry written with "command" instead of "bash" and with no "version".
  repo.write(".github/hooks/quillstead.json",
             "{\"hooks\":{\"sessionStart\":[{\"type\":\"command\",\"command\":\"" +
                 command("copilot-cli", "session-start") + "\"}]}}");
  run_in(repo, {"adapters", "enable", "copilot-cli"});
  const std::string text = repo.read(".github/hooks/quillstead.json");
  // The existing session-start entry is recognised, so no second "bash" entry is added for it; the
  // missing prompt entry is added and "version": 1 is set.
  EXPECT_EQ(text.find("\"bash\": \"" + command("copilot-cli", "session-start")), std::string::npos)
      << text;
  EXPECT_NE(text.find("\"bash\": \"" + command("copilot-cli", "user-prompt-submit")),
            std::string::npos);
  EXPECT_NE(text.find("\"version\": 1"), std::string::npos);

  // A file declaring any version other than 1 is refused, with exit 1 and the file left untouched.
  TempDir other;
  other.write(".github/hooks/quillstead.json", "{\"version\":2}");
  RunResult refused = run_in(other, {"adapters", "enable", "copilot-cli"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "quillstead adapters enable: `.github/hooks/quillstead.json`: version must be 1\n");
  EXPECT_EQ(other.read(".github/hooks/quillstead.json"), "{\"version\":2}");
}

// A repository with one must-read standard and one chosen by "flaky".
class MoreToolsHook : public ::testing::Test {
protected:
  // A reinject window of 3 prompts; always is must-read, and flaky is chosen only by its keyword.
  MoreToolsHook() {
    m_repo.write("quillstead.yaml", "version: 1\nreinject-after-prompts: 3\n");
    m_repo.write("docs/quillstead/always.md",
                 standard_text("always", "must-read: true\n", "Read the flaky guide."));
    m_repo.write("docs/quillstead/flaky.md",
                 standard_text("flaky", "keywords: [flaky]\n", "Quarantine flaky tests."));
  }

  // env is taken by value so TMPDIR can be added; emplace keeps a TMPDIR the caller already set.
  RunResult run(const std::string& tool, const std::string& event, const std::string& input,
                std::map<std::string, std::string> env = {}) const {
    env.emplace("TMPDIR", m_tmp.path().string());
    return run_quillstead({"adapter-hook", tool, "--event", event},
                          RunOptions{m_repo.path(), input, env});
  }

  bool has_state(const std::string& id) const {
    return fs::exists(m_tmp / "quillstead" / "sessions" / (id + ".json"));
  }

  TempDir m_repo;
  TempDir m_tmp;
};

// The \\n is a JSON-escaped newline, as it appears inside the printed answer.
const std::string k_flaky_context =
    "Relevant project standard(s):\\n- flaky: Quarantine flaky tests.";
const std::string k_start_context =
    "Relevant project standard(s):\\n- always: Read the flaky guide.";

// Gemini and Qwen wrap the context in hookSpecificOutput, named with their own event key; Copilot
// reads a bare additionalContext. Session ids arrive as session_id or sessionId.
TEST_F(MoreToolsHook, each_tool_gets_the_answer_in_the_shape_it_reads) {
  struct Case {
    std::string tool;
    std::string input;
    std::string prompt_answer;
    std::string start_answer;
  };
  const auto specific = [](const std::string& event, const std::string& context) {
    return "{\"hookSpecificOutput\":{\"hookEventName\":\"" + event + "\",\"additionalContext\":\"" +
           context + "\"}}\n";
  };
  const std::vector<Case> cases = {
      {"gemini-cli", "{\"session_id\":\"g\",\"prompt\":\"flaky\"}",
       specific("BeforeAgent", k_flaky_context), specific("SessionStart", k_start_context)},
      {"copilot-cli", "{\"sessionId\":\"c\",\"prompt\":\"flaky\"}",
       "{\"additionalContext\":\"" + k_flaky_context + "\"}\n",
       "{\"additionalContext\":\"" + k_start_context + "\"}\n"},
      {"qwen-code", "{\"session_id\":\"q\",\"prompt\":\"flaky\"}",
       specific("UserPromptSubmit", k_flaky_context), specific("SessionStart", k_start_context)},
  };
  for (const Case& tool : cases) {
    SCOPED_TRACE(tool.tool);
    RunResult prompt = run(tool.tool, "user-prompt-submit", tool.input);
    EXPECT_EQ(prompt.status, 0);
    EXPECT_EQ(prompt.out, tool.prompt_answer);
    EXPECT_EQ(prompt.err, "");
    // session-start still gives the must-read standard after a prompt in the same session.
    EXPECT_EQ(run(tool.tool, "session-start", tool.input).out, tool.start_answer);
  }
  // Copilot's session id names the session's state, as Claude Code's does.
  EXPECT_TRUE(has_state("c"));
  // flaky was given one prompt earlier, within the window of 3, so the repeat answers nothing.
  EXPECT_EQ(
      run("copilot-cli", "user-prompt-submit", "{\"sessionId\":\"c\",\"prompt\":\"flaky\"}").out,
      "");
}

// Each tool's event for its file tools, in its own member names; the answer
// names the event it is entered under, and comes once per session.
TEST_F(MoreToolsHook, each_tool_answers_its_file_tool_calls_in_its_own_shape) {
  // sql-migrations is selected only by a path under db/.
  m_repo.write("docs/quillstead/sql.md", standard_text("sql-migrations", "paths: [\"db/**\"]\n",
                                                       "Never edit an applied migration."));
  const std::string root = m_repo.path().string();
  const std::string sql =
      "Relevant project standard(s):\\n- sql-migrations: Never edit an applied migration.";
  const auto specific = [&](const std::string& event) {
    return "{\"hookSpecificOutput\":{\"hookEventName\":\"" + event + "\",\"additionalContext\":\"" +
           sql + "\"}}\n";
  };
  struct Case {
    std::string tool;
    std::string input;
    std::string answer;
  };
  // Each tool names the file in its own member: Gemini sends tool_input.file_path relative to cwd,
  // Qwen sends an absolute one, and Copilot sends toolArgs.path.
  const std::vector<Case> cases = {
      // Gemini CLI sends the path as the model wrote it, here relative.
      {"gemini-cli",
       "{\"session_id\":\"g\",\"cwd\":\"" + root +
           "\",\"hook_event_name\":\"AfterTool\",\"tool_name\":\"read_file\","
           "\"tool_input\":{\"file_path\":\"db/001.sql\"},"
           "\"tool_response\":{\"llmContent\":\"x\"}}",
       specific("AfterTool")},
      {"qwen-code",
       "{\"session_id\":\"q\",\"cwd\":\"" + root + "\",\"tool_name\":\"write_file\"," +
           "\"tool_input\":{\"file_path\":\"" + root + "/db/002.sql\",\"content\":\"x\"}}",
       specific("PostToolUse")},
      {"copilot-cli",
       "{\"sessionId\":\"c\",\"cwd\":\"" + root +
           "\",\"toolName\":\"view\",\"toolArgs\":{\"path\":\"" + root + "/db/001.sql\"}}",
       "{\"additionalContext\":\"" + sql + "\"}\n"},
      // Copilot's patch tool takes the patch text as its whole input.
      {"copilot-cli",
       "{\"sessionId\":\"p\",\"cwd\":\"" + root + "\",\"toolName\":\"apply_patch\",\"toolArgs\":" +
           "\"*** Begin Patch\\n*** Update File: README.md\\n*** Add File: db/002.sql\\n+x\\n"
           "*** End Patch\\n\"}",
       "{\"additionalContext\":\"" + sql + "\"}\n"},
  };
  for (const Case& call : cases) {
    SCOPED_TRACE(call.input);
    const RunResult first = run(call.tool, "pre-tool-use", call.input);
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, call.answer);
    EXPECT_EQ(first.err, "");
    // The identical call again answers nothing, because the standard was already given in that
    // session.
    EXPECT_EQ(run(call.tool, "pre-tool-use", call.input).out, "");
  }
  // Claude Code's member names mean nothing to Copilot.
  EXPECT_EQ(run("copilot-cli", "pre-tool-use",
                "{\"sessionId\":\"x\",\"tool_name\":\"Read\",\"tool_input\":{\"file_path\":\"" +
                    root + "/db/001.sql\"}}")
                .out,
            "");
}

// Qwen Code sends its prompt event again, with an empty prompt, after each
// tool call's result: not a prompt of the user's, so not counted.
TEST_F(MoreToolsHook, qwens_empty_prompt_events_are_steps_of_the_turn) {
  // The first prompt selects flaky and saves the session's state.
  EXPECT_NE(
      run("qwen-code", "user-prompt-submit", "{\"session_id\":\"q\",\"prompt\":\"flaky\"}").out,
      "");
  const std::string state = m_tmp.read("quillstead/sessions/q.json");
  // An empty prompt carrying a prompt_id answers nothing and leaves the state file's bytes
  // unchanged.
  const RunResult step = run("qwen-code", "user-prompt-submit",
                             "{\"session_id\":\"q\",\"prompt\":\"\",\"prompt_id\":\"q#0\"}");
  EXPECT_EQ(step.status, 0);
  EXPECT_EQ(step.out, "");
  EXPECT_EQ(m_tmp.read("quillstead/sessions/q.json"), state);
  // Claude Code's empty prompt is still a prompt.
  run("claude-code", "user-prompt-submit", "{\"session_id\":\"c\",\"prompt\":\"\"}");
  // For claude-code the empty prompt is counted, so prompt_count reaches 1.
  EXPECT_NE(m_tmp.read("quillstead/sessions/c.json").find("\"prompt_count\":1"), std::string::npos);
}

// Gemini CLI sends the session-start answer in front of the user's text; its
// words must not select standards again.
TEST_F(MoreToolsHook, gemini_matches_the_users_own_text_only) {
  // The JSON is left unterminated so that each call appends its own user text and closes the
  // string and the object.
  const std::string input =
      "{\"session_id\":\"g\",\"prompt\":\"<hook_context>Relevant project standard(s):\\n- always: "
      "Read the flaky guide.</hook_context>\\n\\n";
  // flaky appears only inside hook_context, so text without the keyword selects nothing.
  EXPECT_EQ(run("gemini-cli", "user-prompt-submit", input + "Hello there\"}").out, "");
  EXPECT_NE(run("gemini-cli", "user-prompt-submit", input + "A flaky build\"}").out, "");
  // Other tools have no such prefix: their whole prompt counts.
  const std::string qwen_input = "{\"session_id\":\"q\"" + input.substr(input.find(','));
  // For Qwen the prefix is ordinary prompt text, so its "flaky" selects the standard.
  EXPECT_NE(run("qwen-code", "user-prompt-submit", qwen_input + "Hello there\"}").out, "");
}

// Copilot runs Claude Code's entries too and ignores their answers: those runs
// answer nothing and record nothing, so Copilot's own entries give each standard once.
TEST_F(MoreToolsHook, claude_code_entries_run_by_copilot_neither_answer_nor_record) {
  const std::string input = "{\"session_id\":\"s\",\"prompt\":\"flaky\"}";
  for (const std::string event : {"user-prompt-submit", "session-start"}) {
    // With COPILOT_CLI set to 1, claude-code runs print nothing and write no state for session s.
    RunResult under_copilot = run("claude-code", event, input, {{"COPILOT_CLI", "1"}});
    EXPECT_EQ(under_copilot.status, 0);
    EXPECT_EQ(under_copilot.out, "");
    EXPECT_EQ(under_copilot.err, "");
  }
  EXPECT_FALSE(has_state("s"));
  // Because nothing was recorded, Copilot's own entry in session s still gives flaky.
  EXPECT_NE(run("copilot-cli", "user-prompt-submit", "{\"sessionId\":\"s\",\"prompt\":\"flaky\"}",
                {{"COPILOT_CLI", "1"}})
                .out,
            "");
  // Any other value is not Copilot's mark.
  EXPECT_NE(run("claude-code", "user-prompt-submit", "{\"session_id\":\"t\",\"prompt\":\"flaky\"}",
                {{"COPILOT_CLI", "0"}})
                .out,
            "");
}

} // namespace
