/*
 * End-to-end tests of `quillstead adapters enable`, each run as a process in a temporary
 * repository. The string helpers build the exact hook-file JSON the command is expected to write.
 * group() renders one hook group, and hook_file() places the PreToolUse group ahead of the
 * SessionStart and UserPromptSubmit groups, in sorted key order. The AdaptersEnable fixture
 * compares the whole summary line and stderr of each run. Failing runs are checked to leave the
 * configuration as it was and to create none of the folders the test names.
 */
#include "e2e_support.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using quillstead::e2e::run_in;
using quillstead::e2e::run_quillstead;
using quillstead::e2e::RunOptions;
using quillstead::e2e::RunResult;
using quillstead::e2e::snapshot_tree;
using quillstead::e2e::TempDir;

namespace {

namespace fs = std::filesystem;

// Renders one hook group with keys in sorted order, so "command" comes before "type" and "hooks"
// before "matcher". The matcher key appears only when one is given. Every line starts with
// `indent`, and there is no trailing newline or comma, so callers join groups with ",\n".
std::string group(const std::string& command, const std::string& indent,
                  const std::string& matcher = "") {
  return indent + "{\n" + indent + "  \"hooks\": [\n" + indent + "    {\n" + indent +
         "      \"command\": \"" + command + "\",\n" + indent + "      \"type\": \"command\"\n" +
         indent + "    }\n" + indent + "  ]" +
         (matcher.empty() ? "" : ",\n" + indent + "  \"matcher\": \"" + matcher + "\"") + "\n" +
         indent + "}";
}

// For example, command_of("codex", "session-start") gives "quillstead adapter-hook codex --event
// session-start", and tests compare it byte for byte.
std::string command_of(const std::string& tool, const std::string& event) {
  return "quillstead adapter-hook " + tool + " --event " + event;
}

// The hook file as versions before the tool-use event wrote it.
std::string hook_file_without_tool_use(const std::string& tool) {
  // Two-space indentation with groups at six spaces and one trailing newline, as the command
  // writes its JSON.
  return "{\n"
         "  \"hooks\": {\n"
         "    \"SessionStart\": [\n" +
         group(command_of(tool, "session-start"), "      ") +
         "\n"
         "    ],\n"
         "    \"UserPromptSubmit\": [\n" +
         group(command_of(tool, "user-prompt-submit"), "      ") +
         "\n"
         "    ]\n"
         "  }\n"
         "}\n";
}

// Codex gets apply_patch as its tool-use matcher, and any other tool gets Read|Edit|Write.
std::string tool_use_matcher(const std::string& tool) {
  return tool == "codex" ? "apply_patch" : "Read|Edit|Write";
}

// The same file with the tool-use entry first, its key sorting before the others.
std::string hook_file(const std::string& tool) {
  const std::string head = "{\n  \"hooks\": {\n";
  // substr(head.size()) drops the older text's opening lines, so both strings must start with the
  // same head. Everything from SessionStart on is reused unchanged after the inserted group.
  return head + "    \"PreToolUse\": [\n" +
         group(command_of(tool, "pre-tool-use"), "      ", tool_use_matcher(tool)) + "\n    ],\n" +
         hook_file_without_tool_use(tool).substr(head.size());
}

// Claude Code's three commands, spelled out for tests that build settings files by hand.
const std::string k_prompt_command =
    "quillstead adapter-hook claude-code --event user-prompt-submit";
const std::string k_start_command = "quillstead adapter-hook claude-code --event session-start";
const std::string k_tool_use_command = "quillstead adapter-hook claude-code --event pre-tool-use";
// Ends in a comma because SessionStart follows it in every expected text that uses it.
const std::string k_tool_use_group = "    \"PreToolUse\": [\n" +
                                     group(k_tool_use_command, "      ", "Read|Edit|Write") +
                                     "\n    ],\n";

// Each test gets a fresh temporary repository in m_repo, and enable() runs the command there.
class AdaptersEnable : public ::testing::Test {
protected:
  RunResult enable(const std::string& tool) const {
    return run_in(m_repo, {"adapters", "enable", tool});
  }

  // The exact summary line: the configuration and the hooks each report "updated" or "already
  // configured", the hook path is shown under the repository's full path, and `skills` counts the
  // skill files installed in this run. For example, line("codex", ".codex/hooks.json", false,
  // false, 0) expects a run that changed nothing.
  std::string line(const std::string& tool, const std::string& hook_path, bool config, bool hooks,
                   int skills) const {
    const auto flag = [](bool updated) { return updated ? "updated" : "already configured"; };
    return "quillstead adapters enable " + tool + ": quillstead.yaml " + flag(config) + ", " +
           (m_repo / hook_path).string() + " " + flag(hooks) + ", " + std::to_string(skills) +
           " skill(s) installed\n";
  }

  void expect_success(const RunResult& result, const std::string& expected) const {
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, "");
  }

  // A failure exits with 1, prints nothing on stdout and one stderr line prefixed with the
  // command's name.
  void expect_failure(const RunResult& result, const std::string& message) const {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "quillstead adapters enable: " + message + "\n");
  }

  // quillstead.yaml as `init` writes it, comments and all.
  static std::string init_config() {
    // Runs init in a separate directory, so the expected text follows whatever init writes.
    const TempDir other;
    run_in(other, {"init"});
    return other.read("quillstead.yaml");
  }

  // Counts only subfolders that hold a regular SKILL.md, so stray files in the skills folder are
  // left out.
  std::size_t skill_count(const std::string& directory) const {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(m_repo / directory)) {
      count += fs::is_regular_file(entry.path() / "SKILL.md") ? 1 : 0;
    }
    return count;
  }

  TempDir m_repo;
};

// A first run in an empty directory writes init's configuration plus the adapters entry, the
// example standard, the hook file and 37 skills. Each skill file opens with front matter naming
// the skill, has no keywords field and ends in exactly one newline.
TEST_F(AdaptersEnable, empty_directory_is_scaffolded_wired_and_given_the_skills) {
  expect_success(enable("claude-code"),
                 line("claude-code", ".claude/settings.json", true, true, 37));
  EXPECT_EQ(m_repo.read("quillstead.yaml"), init_config() + "adapters:\n  claude-code: true\n");
  EXPECT_TRUE(fs::is_regular_file(m_repo / "docs/quillstead/example.md"));
  EXPECT_EQ(m_repo.read(".claude/settings.json"), hook_file("claude-code"));
  EXPECT_EQ(skill_count(".claude/skills"), 37U);

  const std::string skill = m_repo.read(".claude/skills/simplify/SKILL.md");
  EXPECT_EQ(skill.rfind("---\nname: simplify\ndescription: ", 0), 0U) << skill;
  EXPECT_NE(skill.find("\n---\n\n# Simplify\n"), std::string::npos) << skill;
  EXPECT_EQ(skill.find("keywords"), std::string::npos) << skill;
  ASSERT_GE(skill.size(), 2U);
  EXPECT_EQ(skill.back(), '\n');
  EXPECT_NE(skill[skill.size() - 2], '\n') << "one final newline";
  EXPECT_TRUE(
      fs::exists(m_repo / ".claude/skills/isolate-refactoring-from-behavior-change/SKILL.md"));
  EXPECT_TRUE(fs::exists(m_repo / ".claude/skills/design-new-03-icp-panel-look/SKILL.md"));

  // doctor then reads the repository the command just built, counting its standards and the
  // enabled adapter.
  const RunResult doctor = run_quillstead({"doctor"}, RunOptions{m_repo.path(), "", {}});
  EXPECT_EQ(doctor.out, "quillstead doctor: 45 standards, adapters enabled: claude-code\n");
}

// The rerun reports nothing updated and no skills, and the tree snapshot taken before it must
// still match afterwards.
TEST_F(AdaptersEnable, second_run_changes_nothing_on_disk) {
  enable("claude-code");
  const auto before = snapshot_tree(m_repo.path());
  expect_success(enable("claude-code"),
                 line("claude-code", ".claude/settings.json", false, false, 0));
  EXPECT_EQ(snapshot_tree(m_repo.path()), before);
}

// Codex adds its key after claude-code's in the same adapters mapping. It installs the same skills
// into .agents/skills with identical text.
TEST_F(AdaptersEnable, codex_after_claude_code_shares_the_adapters_mapping) {
  enable("claude-code");
  expect_success(enable("codex"), line("codex", ".codex/hooks.json", true, true, 37));
  EXPECT_EQ(m_repo.read("quillstead.yaml"),
            init_config() + "adapters:\n  claude-code: true\n  codex: true\n");
  EXPECT_EQ(m_repo.read(".codex/hooks.json"), hook_file("codex"));
  EXPECT_EQ(skill_count(".agents/skills"), 37U);
  EXPECT_EQ(m_repo.read(".agents/skills/simplify/SKILL.md"),
            m_repo.read(".claude/skills/simplify/SKILL.md"));
}

// For each tool, putting back the older two-event hook file makes the next run add only the
// PreToolUse group. The hooks report updated, while the configuration and the skills do not.
TEST_F(AdaptersEnable, a_repository_enabled_before_gets_just_the_tool_use_entry) {
  for (const std::string tool : {"claude-code", "codex"}) {
    const std::string file = tool == "codex" ? ".codex/hooks.json" : ".claude/settings.json";
    enable(tool);
    m_repo.write(file, hook_file_without_tool_use(tool));
    expect_success(enable(tool), line(tool, file, false, true, 0));
    EXPECT_EQ(m_repo.read(file), hook_file(tool));
  }
}

// Foreign keys and hooks are kept. The output sorts keys at every level and indents by two spaces.
// The user's command stays ahead of the added one in UserPromptSubmit. Numbers are normalised,
// 2.50 to 2.5 and 1E16 to 1e16.
TEST_F(AdaptersEnable, existing_settings_are_kept_sorted_and_extended) {
  m_repo.write(".claude/settings.json",
               "{\"permissions\": {\"deny\": [], \"allow\": [\"Bash\"]}, \"hooks\": "
               "{\"UserPromptSubmit\": [{\"hooks\": [{\"type\": \"command\", \"command\": "
               "\"other\"}]}], \"Stop\": {}}, \"env\": {}, \"n\": [1e-7, 2.50, 1E16, 7]}");
  expect_success(enable("claude-code"),
                 line("claude-code", ".claude/settings.json", true, true, 37));
  EXPECT_EQ(m_repo.read(".claude/settings.json"),
            "{\n  \"env\": {},\n  \"hooks\": {\n" + k_tool_use_group + "    \"SessionStart\": [\n" +
                group(k_start_command, "      ") + "\n    ],\n    \"Stop\": {},\n" +
                "    \"UserPromptSubmit\": [\n" + group("other", "      ") + ",\n" +
                group(k_prompt_command, "      ") +
                "\n    ]\n  },\n  \"n\": [\n    1e-7,\n    2.5,\n    1e16,\n    7\n  ],\n"
                "  \"permissions\": {\n    \"allow\": [\n      \"Bash\"\n    ],\n"
                "    \"deny\": []\n  }\n}\n");
}

// The existing UserPromptSubmit command has a trailing space, so it does not count as present: the
// exact command is appended after it. The matching SessionStart entry is left alone, and
// PreToolUse is added.
TEST_F(AdaptersEnable, only_the_missing_event_is_added_and_commands_compare_exactly) {
  m_repo.write(".claude/settings.json",
               "{\"hooks\": {\"SessionStart\": [{\"hooks\": [{\"command\": \"" + k_start_command +
                   "\", \"type\": \"command\"}]}], \"UserPromptSubmit\": [{\"hooks\": "
                   "[{\"command\": \"" +
                   k_prompt_command + " \", \"type\": \"command\"}]}]}}\n");
  expect_success(enable("claude-code"),
                 line("claude-code", ".claude/settings.json", true, true, 37));
  EXPECT_EQ(m_repo.read(".claude/settings.json"),
            "{\n  \"hooks\": {\n" + k_tool_use_group + "    \"SessionStart\": [\n" +
                group(k_start_command, "      ") + "\n    ],\n    \"UserPromptSubmit\": [\n" +
                group(k_prompt_command + " ", "      ") + ",\n" +
                group(k_prompt_command, "      ") + "\n    ]\n  }\n}\n");
}

// All three events already hold the exact commands, so the compact file is kept byte for byte.
// This holds even though its entries lack a type field and it carries an unrelated {"x":1} group.
// Only the configuration and the skills are written.
TEST_F(AdaptersEnable, complete_settings_from_elsewhere_are_not_rewritten) {
  // The user's own matcher for the tool-use entry stays.
  const std::string compact =
      "{\"hooks\":{\"PreToolUse\":[{\"matcher\":\"Edit|Write\",\"hooks\":[{\"command\":\"" +
      k_tool_use_command + "\"}]}],\"SessionStart\":[{\"hooks\":[{\"command\":\"" +
      k_start_command + "\"}]}],\"UserPromptSubmit\":[{\"x\":1},{\"hooks\":[{\"command\":\"" +
      k_prompt_command + "\"}]}]}}";
  m_repo.write(".claude/settings.json", compact);
  expect_success(enable("claude-code"),
                 line("claude-code", ".claude/settings.json", true, false, 37));
  EXPECT_EQ(m_repo.read(".claude/settings.json"), compact);
}

// One unreadable settings file. Its name becomes the test's name, and its message is the exact
// error text after the path prefix.
struct BadSettings {
  const char* name;
  std::string text;
  std::string message; // empty: the JSON reader's own wording
};

// Keeps test names readable in CTest's listing.
void PrintTo(const BadSettings& c, std::ostream* os) {
  *os << c.name;
}

class AdaptersEnableBadSettings : public ::testing::TestWithParam<BadSettings> {};

// Each bad file makes the run fail with a path-prefixed message. The settings file keeps its text,
// and the configuration, docs and skills folder are never created.
TEST_P(AdaptersEnableBadSettings, fails_without_touching_the_file) {
  TempDir repo;
  repo.write(".claude/settings.json", GetParam().text);
  const RunResult result =
      run_quillstead({"adapters", "enable", "claude-code"}, RunOptions{repo.path(), "", {}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  const std::string start = "quillstead adapters enable: `.claude/settings.json`: ";
  // An empty message checks only the prefix and that a line and column are reported.
  if (GetParam().message.empty()) {
    EXPECT_EQ(result.err.rfind(start, 0), 0U) << result.err;
    EXPECT_NE(result.err.find(" at line 1 column "), std::string::npos) << result.err;
  } else {
    EXPECT_EQ(result.err, start + GetParam().message + "\n");
  }
  EXPECT_EQ(repo.read(".claude/settings.json"), GetParam().text);
  // Every check comes before the first write.
  EXPECT_FALSE(fs::exists(repo / "quillstead.yaml"));
  EXPECT_FALSE(fs::exists(repo / "docs"));
  EXPECT_FALSE(fs::exists(repo / ".claude/skills"));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, AdaptersEnableBadSettings,
    ::testing::Values(BadSettings{"array_document", "[]", "hook config must be a JSON object"},
                      BadSettings{"hooks_array", "{\"hooks\": []}", "hooks must be a JSON object"},
                      BadSettings{"event_object", "{\"hooks\": {\"SessionStart\": {}}}",
                                  "hooks.SessionStart must be a JSON array"},
                      BadSettings{"prompt_event_string",
                                  "{\"hooks\": {\"UserPromptSubmit\": \"x\"}}",
                                  "hooks.UserPromptSubmit must be a JSON array"},
                      BadSettings{"empty_file", "", ""},
                      BadSettings{"truncated", "{\"hooks\": ", ""},
                      // The JSON reader would take a NUL byte for the end of the text.
                      BadSettings{"nul_byte", std::string("{}\0{\"keep\": 1}", 14),
                                  "trailing characters at line 1 column 3"},
                      BadSettings{"number_out_of_range", "{\"h\": 1e400}",
                                  "number out of range at line 1 column 11"}),
    [](const ::testing::TestParamInfo<BadSettings>& param_info) {
      // The case's name field becomes the suffix of each generated test's name.
      return std::string(param_info.param.name);
    });

// The flow-style adapters mapping is edited in place: only claude-code's false becomes true. The
// comment, key order and quoting of the rest are kept.
TEST_F(AdaptersEnable, adapter_entry_is_switched_on_in_place) {
  m_repo.write("quillstead.yaml",
               "# mine\nversion: 1\nadapters: {codex: true, claude-code: false}\nextra: \"a b\"\n");
  expect_success(enable("claude-code"),
                 line("claude-code", ".claude/settings.json", true, true, 0));
  EXPECT_EQ(m_repo.read("quillstead.yaml"),
            "# mine\nversion: 1\nadapters: {codex: true, claude-code: true}\nextra: \"a b\"\n");
}

// A sequence under adapters is replaced by a mapping. This file has no comments, so it is written
// again whole in block style, and the flow suites list becomes a block one. The pinned suite gives
// 31 skills rather than 37.
TEST_F(AdaptersEnable, adapters_value_that_is_no_mapping_is_replaced) {
  m_repo.write("quillstead.yaml", "version: 1\nadapters: [codex]\nsuites: [recommended@1]\n");
  expect_success(enable("codex"), line("codex", ".codex/hooks.json", true, true, 31));
  EXPECT_EQ(m_repo.read("quillstead.yaml"),
            "version: 1\nadapters:\n  codex: true\nsuites:\n- recommended@1\n");
}

TEST_F(AdaptersEnable, configuration_that_is_no_mapping_stops_before_the_hooks) {
  // An empty file, a sequence and a plain scalar each fail before the hook file is written, and
  // the configuration keeps its text.
  for (const std::string config : {"", "- a\n", "just text\n"}) {
    m_repo.write("quillstead.yaml", config);
    expect_failure(enable("codex"), "quillstead.yaml must be a YAML mapping");
    EXPECT_EQ(m_repo.read("quillstead.yaml"), config);
    EXPECT_FALSE(fs::exists(m_repo / ".codex"));
  }
}

TEST_F(AdaptersEnable, repeated_key_in_the_configuration_stops_before_any_write) {
  // Duplicate keys fail with the reader's message, whether at the top level or inside adapters.
  // The nested case also gives its position.
  const std::pair<std::string, std::string> cases[] = {
      {"version: 1\nadapters: {}\nadapters: {}\n", "duplicate entry with key \"adapters\""},
      {"version: 1\nadapters:\n  codex: true\n  codex: false\n",
       "adapters: duplicate entry with key \"codex\" at line 3 column 3"},
  };
  for (const auto& [config, message] : cases) {
    m_repo.write("quillstead.yaml", config);
    expect_failure(enable("claude-code"), message);
    EXPECT_EQ(m_repo.read("quillstead.yaml"), config);
    EXPECT_FALSE(fs::exists(m_repo / ".claude"));
  }
}

TEST_F(AdaptersEnable, configuration_rejected_on_loading_stops_before_any_write) {
  // The file parses but fails loading because it has no version, and the run stops before the docs
  // scaffold or the hook folder exist.
  m_repo.write("quillstead.yaml", "adapters: {}\n");
  expect_failure(enable("codex"), "invalid quillstead configuration: missing field `version`");
  EXPECT_EQ(m_repo.read("quillstead.yaml"), "adapters: {}\n");
  EXPECT_FALSE(fs::exists(m_repo / ".codex"));
  EXPECT_FALSE(fs::exists(m_repo / "docs"));
}

// A misspelt pin gives no skills and a hook that never answers: it must fail
// as `check` fails, not report success.
TEST_F(AdaptersEnable, unknown_suite_pin_fails_before_any_write) {
  m_repo.write("quillstead.yaml", "version: 1\nsuites: [recomended@1]\n");
  expect_failure(enable("claude-code"), "unknown suite: recomended@1");
  EXPECT_EQ(m_repo.read("quillstead.yaml"), "version: 1\nsuites: [recomended@1]\n");
  EXPECT_FALSE(fs::exists(m_repo / ".claude"));
  EXPECT_FALSE(fs::exists(m_repo / "docs"));
}

// Aliases stop only a rewrite of the whole file. A file without comments, or one whose adapters
// value must be replaced, fails with nothing written. An in-place edit succeeds, and so does a run
// with nothing to change.
TEST_F(AdaptersEnable, configuration_with_aliases_is_not_expanded) {
  const std::string config = "version: 1\nsuites: &s [recommended@1]\nother: *s\n";
  // Only a rewrite of the whole file can replace `adapters: ~`.
  m_repo.write("quillstead.yaml", config + "adapters: ~\n");
  expect_failure(enable("codex"),
                 "quillstead.yaml uses YAML aliases, which a rewrite would expand into copies; "
                 "replace each alias with its value, then run the command again");
  EXPECT_EQ(m_repo.read("quillstead.yaml"), config + "adapters: ~\n");
  EXPECT_FALSE(fs::exists(m_repo / ".codex"));

  // A file without comments is written again whole, which the alias stops.
  m_repo.write("quillstead.yaml", config);
  EXPECT_EQ(enable("codex").status, 1);
  EXPECT_EQ(m_repo.read("quillstead.yaml"), config);

  // A file with comments is edited in place, which leaves the alias as it is.
  m_repo.write("quillstead.yaml", "# mine\n" + config);
  EXPECT_EQ(enable("codex").status, 0);
  EXPECT_EQ(m_repo.read("quillstead.yaml"), "# mine\n" + config + "adapters:\n  codex: true\n");

  // Nothing to rewrite: the file is only read.
  m_repo.write("quillstead.yaml", config + "adapters: {codex: true}\n");
  EXPECT_EQ(enable("codex").status, 0);
  EXPECT_EQ(m_repo.read("quillstead.yaml"), config + "adapters: {codex: true}\n");
}

TEST_F(AdaptersEnable, configuration_directory_cannot_be_read) {
  // With a folder named quillstead.yaml, reading fails with the operating system's text for
  // EISDIR, and the folder stays empty.
  fs::create_directories(m_repo / "quillstead.yaml");
  expect_failure(enable("codex"), "Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_empty(m_repo / "quillstead.yaml"));
  EXPECT_FALSE(fs::exists(m_repo / ".codex"));
}

TEST_F(AdaptersEnable, scaffolding_failure_is_reported_as_is) {
  // A file named docs lies above the standards folder the plan creates, so the creation's ENOTDIR
  // text is reported unchanged. Neither the configuration nor the hook folder appears.
  m_repo.write("docs", "");
  expect_failure(enable("codex"), "Not a directory (os error 20)");
  EXPECT_FALSE(fs::exists(m_repo / "quillstead.yaml"));
  EXPECT_FALSE(fs::exists(m_repo / ".codex"));
}

// A rerun rewrites the edited skill file and restores the deleted example, while the configuration
// and hooks report already configured. The skill count of 1 is that one restored skill.
TEST_F(AdaptersEnable, edited_or_deleted_files_are_restored) {
  enable("codex");
  const std::string original = m_repo.read(".agents/skills/atomic-commits/SKILL.md");
  m_repo.write(".agents/skills/atomic-commits/SKILL.md", "my notes\n");
  fs::remove(m_repo / "docs/quillstead/example.md");
  expect_success(enable("codex"), line("codex", ".codex/hooks.json", false, false, 1));
  EXPECT_EQ(m_repo.read(".agents/skills/atomic-commits/SKILL.md"), original);
  EXPECT_TRUE(fs::exists(m_repo / "docs/quillstead/example.md"));
}

// A skill folder outside the suite is neither counted nor removed by a rerun.
TEST_F(AdaptersEnable, skills_no_longer_in_the_suite_are_left_alone) {
  enable("claude-code");
  m_repo.write(".claude/skills/retired/SKILL.md", "old\n");
  expect_success(enable("claude-code"),
                 line("claude-code", ".claude/settings.json", false, false, 0));
  EXPECT_EQ(m_repo.read(".claude/skills/retired/SKILL.md"), "old\n");
}

} // namespace
