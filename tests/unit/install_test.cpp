/*
 * Tests enable_adapter, which turns on one agent tool in a repository: it runs init, sets
 * adapters.<tool> to true in quillstead.yaml, merges the tool's hook entries into its JSON hook
 * file and writes the suite's skills, reporting each change in an InstallReport. The helpers
 * rebuild the exact hook-file text a fresh install produces, sorted keys and two-space indents
 * included, so tests can compare whole files. Many cases check the order of steps: a bad tool
 * name, hook file or config stops the run before quillstead.yaml or the tool's folder is touched.
 * The last tests call add_hook_entry directly on a JSON document.
 */
#include "adapters/claude_code_protocol.hpp"
#include "adapters/install.hpp"
#include "config.hpp"
#include "suite.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using namespace quillstead;
using namespace quillstead::adapters;
using quillstead::test_support::TempDir;

namespace {

// Command the claude-code adapter registers for prompt events; tests look for it verbatim, as they
// do for the session-start command below.
const std::string k_claude_prompt =
    "quillstead adapter-hook claude-code --event user-prompt-submit";
const std::string k_claude_start = "quillstead adapter-hook claude-code --event session-start";

// Renders one hook group at the depth it sits inside an event array, keys in sorted order so hooks
// comes before matcher; an empty matcher omits that member. handler_text("c") yields a group whose
// only handler has command c and type command.
std::string handler_text(const std::string& command, const std::string& matcher = "") {
  return "      {\n        \"hooks\": [\n          {\n            \"command\": \"" + command +
         "\",\n            \"type\": \"command\"\n          }\n        ]" +
         (matcher.empty() ? "" : ",\n        \"matcher\": \"" + matcher + "\"") + "\n      }";
}

// The hook file as a version without the tool-use event wrote it.
std::string settings_before_tool_use(const std::string& tool) {
  // SessionStart comes before UserPromptSubmit because the writer sorts keys.
  return "{\n  \"hooks\": {\n    \"SessionStart\": [\n" +
         handler_text("quillstead adapter-hook " + tool + " --event session-start") +
         "\n    ],\n    \"UserPromptSubmit\": [\n" +
         handler_text("quillstead adapter-hook " + tool + " --event user-prompt-submit") +
         "\n    ]\n  }\n}\n";
}

std::string settings_for(const std::string& tool) {
  // codex hooks only its patch tool; any other tool name gets the Read|Edit|Write matcher.
  const std::string matcher = tool == "codex" ? "apply_patch" : "Read|Edit|Write";
  // PreToolUse sorts before the other two events, so its group is spliced in right after the
  // opening of the hooks object, which substr cuts off the older text; settings_for("codex") is
  // thus the older file with a PreToolUse array holding one apply_patch group inserted first.
  return "{\n  \"hooks\": {\n    \"PreToolUse\": [\n" +
         handler_text("quillstead adapter-hook " + tool + " --event pre-tool-use", matcher) +
         "\n    ],\n" +
         settings_before_tool_use(tool).substr(std::string("{\n  \"hooks\": {\n").size());
}

// SKILL.md layout: front matter with name and description, a blank line, then the body and one
// final newline.
std::string skill_text(const Skill& skill) {
  return "---\nname: " + skill.name + "\ndescription: " + skill.description + "\n---\n\n" +
         skill.body + "\n";
}

InstallReport enable(const TempDir& repo, const std::string& tool) {
  // A failure is recorded without stopping the test, and a default report is returned so later
  // checks still run and fail on its values.
  auto report = enable_adapter(repo.path(), tool);
  EXPECT_TRUE(report) << (report ? "" : report.error().message);
  return report ? *report : InstallReport{};
}

std::string enable_error(const TempDir& repo, const std::string& tool) {
  // Returns "<succeeded>" when the call unexpectedly works, so message comparisons fail with a
  // readable value.
  auto report = enable_adapter(repo.path(), tool);
  EXPECT_FALSE(report);
  return report ? "<succeeded>" : report.error().message;
}

// The commands of every handler under hooks.<event>, group by group.
std::vector<std::string> commands(const TempDir& repo, const std::string& file,
                                  const std::string& event) {
  std::vector<std::string> found;
  const auto document = nlohmann::json::parse(repo.read(file));
  for (const auto& group : document["hooks"][event]) {
    for (const auto& handler : group["hooks"]) {
      found.push_back(handler.value("command", "<none>"));
    }
  }
  return found;
}

} // namespace

TEST(EnableAdapter, empty_directory_gets_config_hooks_and_all_skills) {
  TempDir repo;
  const InstallReport report = enable(repo, "claude-code");

  EXPECT_TRUE(report.config_updated);
  EXPECT_TRUE(report.hooks_updated);
  EXPECT_EQ(report.hook_config_path, repo / ".claude/settings.json");
  // Skills are reported by id in the order suite::skills gives them, each written to its own
  // folder under .claude/skills.
  const std::vector<Skill> skills = suite::skills(suite::recommended());
  ASSERT_EQ(report.skills_installed.size(), skills.size());
  for (std::size_t i = 0; i < skills.size(); ++i) {
    EXPECT_EQ(report.skills_installed[i], skills[i].id);
    EXPECT_EQ(repo.read(".claude/skills/" + skills[i].id + "/SKILL.md"), skill_text(skills[i]));
  }

  // The adapters mapping is appended after the starter config text that init wrote.
  EXPECT_EQ(repo.read("quillstead.yaml"),
            std::string(k_default_config_text) + "adapters:\n  claude-code: true\n");
  // The example standard shows that init ran as part of enabling.
  EXPECT_TRUE(repo.has("docs/quillstead/example.md"));
  EXPECT_EQ(repo.read(".claude/settings.json"), settings_for("claude-code"));
}

TEST(EnableAdapter, second_run_changes_nothing) {
  TempDir repo;
  enable(repo, "claude-code");
  const std::string config = repo.read("quillstead.yaml");
  const std::string settings = repo.read(".claude/settings.json");

  const InstallReport again = enable(repo, "claude-code");
  // A rerun with nothing to change reports false for both files and lists no skills, since only
  // rewritten skills are listed.
  EXPECT_FALSE(again.config_updated);
  EXPECT_FALSE(again.hooks_updated);
  EXPECT_TRUE(again.skills_installed.empty());
  EXPECT_EQ(repo.read("quillstead.yaml"), config);
  EXPECT_EQ(repo.read(".claude/settings.json"), settings);
}

TEST(EnableAdapter, codex_after_claude_code_joins_the_same_adapters_mapping) {
  TempDir repo;
  enable(repo, "claude-code");
  const InstallReport report = enable(repo, "codex");

  EXPECT_TRUE(report.config_updated);
  EXPECT_TRUE(report.hooks_updated);
  EXPECT_EQ(report.hook_config_path, repo / ".codex/hooks.json");
  // codex gets every skill again because its skills go under .agents/skills, not .claude/skills.
  EXPECT_EQ(report.skills_installed.size(), suite::recommended().skill_ids.size());
  // The codex key is added after claude-code in the existing mapping.
  EXPECT_EQ(repo.read("quillstead.yaml"),
            std::string(k_default_config_text) + "adapters:\n  claude-code: true\n  codex: true\n");
  EXPECT_EQ(repo.read(".codex/hooks.json"), settings_for("codex"));
  EXPECT_EQ(repo.list(".agents/skills").size(), suite::recommended().skill_ids.size());
}

TEST(EnableAdapter, unknown_tool_fails_before_touching_any_file) {
  TempDir repo;
  // Tool names match case-sensitively, and the name is checked before init writes anything.
  EXPECT_EQ(enable_error(repo, "Codex"), "unknown adapter tool: Codex");
  EXPECT_TRUE(repo.list().empty());
}

TEST(EnableAdapter, existing_settings_keep_their_keys_sorted_and_reindented) {
  TempDir repo;
  repo.write(".claude/settings.json",
             R"json({"permissions": {"deny": [], "allow": ["Bash(ls)"]},
                 "hooks": {"UserPromptSubmit": [{"hooks": [{"type": "command", "command": "mine"}]}]},
                 "env": {"Z": "caf\u00e9", "A": "\u2014"}})json");

  EXPECT_TRUE(enable(repo, "claude-code").hooks_updated);
  const std::string settings = repo.read(".claude/settings.json");
  // On rewrite keys are sorted at every level, indented by two spaces and unicode escapes written
  // as raw UTF-8; the env block is compared up to the hooks key, which sorts after it.
  EXPECT_EQ(settings.substr(0, settings.find("  \"hooks\"")),
            "{\n  \"env\": {\n    \"A\": \"\xE2\x80\x94\",\n    \"Z\": \"caf\xC3\xA9\"\n  },\n");
  EXPECT_NE(settings.find("  \"permissions\": {\n    \"allow\": [\n      \"Bash(ls)\"\n    ],\n"
                          "    \"deny\": []\n  }\n}\n"),
            std::string::npos);
  // The user's own handler stays first and ours is appended after it.
  EXPECT_EQ(commands(repo, ".claude/settings.json", "UserPromptSubmit"),
            (std::vector<std::string>{"mine", k_claude_prompt}));
}

TEST(EnableAdapter, only_the_missing_event_is_added) {
  TempDir repo;
  // Only SessionStart is present; the result equals a fresh file, so the existing entry is not
  // duplicated and the added events land in sorted order.
  repo.write(".claude/settings.json", R"({"hooks": {"SessionStart": [{"hooks": [{"command": ")" +
                                          k_claude_start + R"(", "type": "command"}]}]}})");

  EXPECT_TRUE(enable(repo, "claude-code").hooks_updated);
  EXPECT_EQ(repo.read(".claude/settings.json"), settings_for("claude-code"));
}

TEST(EnableAdapter, a_hook_file_enabled_before_gets_just_the_tool_use_entry) {
  for (const std::string tool : {"claude-code", "codex"}) {
    TempDir repo;
    const std::string file = tool == "codex" ? ".codex/hooks.json" : ".claude/settings.json";
    // A file in the layout written before the tool-use event existed gets only the PreToolUse
    // group.
    repo.write(file, settings_before_tool_use(tool));
    EXPECT_TRUE(enable(repo, tool).hooks_updated) << tool;
    EXPECT_EQ(repo.read(file), settings_for(tool));
  }
}

TEST(EnableAdapter, hook_file_that_is_not_valid_json_fails_with_line_and_column) {
  // Each case pairs file text with the end of the expected message. In the second, column 12 is
  // the closing brace: two spaces, the seven characters of "hooks", the colon and a space fill
  // columns 1 to 11.
  const std::pair<std::string, std::string> cases[] = {
      {"", " at line 1 column 1"},
      {"{\n  \"hooks\": }\n", " at line 2 column 12"},
      {"{} trailing", " at line 1 column 6"},
  };
  for (const auto& [content, ending] : cases) {
    TempDir repo;
    repo.write(".claude/settings.json", content);
    const std::string message = enable_error(repo, "claude-code");
    ASSERT_GT(message.size(), ending.size()) << message;
    EXPECT_EQ(message.substr(message.size() - ending.size()), ending) << message;
    // The JSON library's exception prefix must not reach the user, and the file stays as written.
    EXPECT_EQ(message.find("json.exception"), std::string::npos) << message;
    EXPECT_EQ(repo.read(".claude/settings.json"), content);
  }
}

TEST(EnableAdapter, hook_file_nested_too_deeply_is_refused) {
  TempDir repo;
  // Two hundred nested arrays inside one object. Column 134 is the 128th bracket, since the
  // opening brace, the quoted key, the colon and a space fill columns 1 to 6.
  const std::string deep = "{\"a\": " + std::string(200, '[') + std::string(200, ']') + "}";
  repo.write(".claude/settings.json", deep);
  EXPECT_EQ(enable_error(repo, "claude-code"),
            "`.claude/settings.json`: recursion limit exceeded at line 1 column 134");
  EXPECT_EQ(repo.read(".claude/settings.json"), deep);
}

// A rewrite would lose what the file says, so it is left as it is and the
// message gives the entries to add by hand, on one line.
TEST(EnableAdapter, hook_file_a_rewrite_would_change_is_refused_with_the_entries_to_add) {
  struct Case {
    std::string tool;
    std::string file;
    std::string content;
    std::string reason;
  };
  // Each file reads but a rewrite would change it: a key given twice, an integer above
  // 18446744073709551615, the largest unsigned 64-bit value, or comments of either style.
  const Case cases[] = {
      {"claude-code", ".claude/settings.json",
       R"({"permissions": {"allow": ["WebSearch"]}, "permissions": {"deny": []}})",
       "key permissions is given twice, and a rewrite would keep only its last value"},
      {"codex", ".codex/hooks.json", R"({"limits": {"n": 36893488147419103232}})",
       "the integer 36893488147419103232 at limits.n does not fit in 64 bits, and a rewrite "
       "would round it"},
      {"gemini-cli", ".gemini/settings.json", "{\n  // the team's\n  \"general\": {}\n}\n",
       "it has comments, which a rewrite would drop"},
      {"qwen-code", ".qwen/settings.json", "{\"general\": {} /* ours */}",
       "it has comments, which a rewrite would drop"},
  };
  for (const Case& c : cases) {
    TempDir repo;
    repo.write(c.file, c.content);
    const std::string message = enable_error(repo, c.tool);
    const std::string start =
        "`" + c.file + "`: " + c.reason + "; add these entries to it by hand: ";
    // The message is a fixed prefix naming the file and the reason, followed by the entries as
    // one-line JSON.
    ASSERT_TRUE(message.starts_with(start)) << message;
    // The entries are those that the tool's file gets in an empty repository.
    TempDir fresh;
    enable(fresh, c.tool);
    // The JSON after the prefix must equal, as parsed values, the whole file a fresh install
    // writes for that tool.
    EXPECT_EQ(nlohmann::json::parse(message.substr(start.size())),
              nlohmann::json::parse(fresh.read(c.file)));
    EXPECT_EQ(repo.read(c.file), c.content);
    // No quillstead.yaml means the hook file is checked before init runs.
    EXPECT_FALSE(repo.has("quillstead.yaml"));
  }
}

TEST(EnableAdapter, commented_hook_file_with_every_entry_is_read_and_left_alone) {
  TempDir repo;
  enable(repo, "gemini-cli");
  // Comments are tolerated when nothing needs adding: the file is read, found complete and left
  // byte for byte.
  const std::string commented = "// wired by quillstead\n" + repo.read(".gemini/settings.json");
  repo.write(".gemini/settings.json", commented);
  EXPECT_FALSE(enable(repo, "gemini-cli").hooks_updated);
  EXPECT_EQ(repo.read(".gemini/settings.json"), commented);
}

TEST(EnableAdapter, hook_file_of_the_wrong_shape_is_not_rewritten) {
  const std::pair<std::string, std::string> cases[] = {
      {"[]", "hook config must be a JSON object"},
      {R"({"hooks": []})", "hooks must be a JSON object"},
      {R"({"hooks": {"UserPromptSubmit": {}}})", "hooks.UserPromptSubmit must be a JSON array"},
      {R"({"hooks": {"SessionStart": null}})", "hooks.SessionStart must be a JSON array"},
  };
  for (const auto& [content, message] : cases) {
    TempDir repo;
    repo.write(".claude/settings.json", content);
    EXPECT_EQ(enable_error(repo, "claude-code"), "`.claude/settings.json`: " + message);
    EXPECT_EQ(repo.read(".claude/settings.json"), content);
    EXPECT_FALSE(repo.has("quillstead.yaml"));
  }
}

TEST(EnableAdapter, adapters_value_is_switched_on_or_replaced) {
  // A mapping keeps its order and has false switched to true, a list or an empty value is replaced
  // by a mapping in place, and a config without the key gets it appended at the end, with comments
  // and flow style elsewhere kept.
  const std::pair<std::string, std::string> cases[] = {
      {"version: 1\nadapters: {codex: true, claude-code: false}\n",
       "version: 1\nadapters:\n  codex: true\n  claude-code: true\n"},
      {"version: 1\nadapters: [claude-code]\nsuites: []\n",
       "version: 1\nadapters:\n  claude-code: true\nsuites: []\n"},
      {"version: 1\nadapters:\n", "version: 1\nadapters:\n  claude-code: true\n"},
      {"# kept\nversion: 1\nextra: {a: [1, '2']}\n",
       "# kept\nversion: 1\nextra: {a: [1, '2']}\nadapters:\n  claude-code: true\n"},
  };
  for (const auto& [before, after] : cases) {
    TempDir repo;
    repo.write("quillstead.yaml", before);
    EXPECT_TRUE(enable(repo, "claude-code").config_updated) << before;
    EXPECT_EQ(repo.read("quillstead.yaml"), after);
  }
}

TEST(EnableAdapter, config_that_is_not_a_mapping_stops_before_the_hooks) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "quillstead.yaml must be a YAML mapping"},
      {"- version\n", "quillstead.yaml must be a YAML mapping"},
      {"---\n", "quillstead.yaml must be a YAML mapping"},
      {"version: 1\n---\nversion: 2\n",
       "deserializing from YAML containing more than one document is not supported"},
  };
  for (const auto& [content, message] : cases) {
    TempDir repo;
    repo.write("quillstead.yaml", content);
    EXPECT_EQ(enable_error(repo, "claude-code"), message);
    EXPECT_FALSE(repo.has(".claude"));
    EXPECT_EQ(repo.read("quillstead.yaml"), content);
  }
}

TEST(EnableAdapter, passes_reader_loader_and_init_errors_through) {
  TempDir bad_yaml;
  bad_yaml.write("quillstead.yaml", "version: 1\nsuites: [a\n");
  // The YAML parser's message is passed through from its start, and the validation error below
  // keeps its fixed prefix.
  EXPECT_EQ(enable_error(bad_yaml, "codex").find("did not find expected"), 0U);

  TempDir bad_config;
  bad_config.write("quillstead.yaml", "version: one\n");
  EXPECT_EQ(enable_error(bad_config, "codex").rfind("invalid quillstead configuration: ", 0), 0U);
  // A config that parses as YAML but fails validation stops the run before the tool folder or docs
  // is made.
  EXPECT_FALSE(bad_config.has(".codex"));
  EXPECT_FALSE(bad_config.has("docs"));

  TempDir docs_file;
  docs_file.write("docs", "");
  EXPECT_EQ(enable_error(docs_file, "codex"), "Not a directory (os error 20)");

  TempDir hooks_folder;
  fs::create_directories(hooks_folder / ".codex/hooks.json");
  // A hook-file path that is a directory yields the OS text, prefixed with the file's relative
  // path.
  EXPECT_EQ(enable_error(hooks_folder, "codex"),
            "`.codex/hooks.json`: Is a directory (os error 21)");
}

TEST(EnableAdapter, edited_skill_is_restored_and_counted) {
  TempDir repo;
  enable(repo, "claude-code");
  // Any installed skill would do; at(3) takes the fourth.
  const Skill skill = suite::skills(suite::recommended()).at(3);
  const std::string file = ".claude/skills/" + skill.id + "/SKILL.md";
  repo.write(file, "my local notes\n");

  const InstallReport report = enable(repo, "claude-code");
  // Only the changed skill is rewritten and reported, and its edits are replaced by the suite's
  // text.
  EXPECT_EQ(report.skills_installed, std::vector<std::string>{skill.id});
  EXPECT_EQ(repo.read(file), skill_text(skill));
}

TEST(EnableAdapter, hook_file_linked_to_another_tools_stays_a_link) {
  TempDir repo;
  repo.write(".codex/hooks.json", "{}");
  fs::create_directories(repo / ".claude");
  // The relative target resolves from .claude, so the link points at the codex file.
  fs::create_symlink("../.codex/hooks.json", repo / ".claude/settings.json");

  EXPECT_TRUE(enable(repo, "claude-code").hooks_updated);
  EXPECT_TRUE(fs::is_symlink(repo / ".claude/settings.json"));
  // The write goes through the link into its target, which now holds claude-code's entries, and
  // the link itself is kept.
  EXPECT_EQ(repo.read(".codex/hooks.json"), settings_for("claude-code"));
}

TEST(AddHookEntry, appends_unless_the_exact_command_is_there) {
  // Groups that are not objects, groups whose hooks is not an array, handlers that are not objects
  // or have a non-string command, a command with a leading space and a command under a key other
  // than hooks are all skipped without error.
  auto document = nlohmann::json::parse(R"({"hooks": {"UserPromptSubmit": [
      5, {"hooks": {}}, {"hooks": [7, {"command": 1}, {"command": " quillstead adapter-hook claude-code --event user-prompt-submit"}]},
      {"other": [{"command": "quillstead adapter-hook claude-code --event user-prompt-submit"}]}]}})");

  // The result holds true when a group was appended and false when the exact command was already
  // there.
  auto added = add_hook_entry(document, "UserPromptSubmit", k_claude_prompt);
  ASSERT_TRUE(added);
  EXPECT_TRUE(*added);
  const auto& groups = document["hooks"]["UserPromptSubmit"];
  ASSERT_EQ(groups.size(), 5U);
  // The new group goes at the end as the fifth, with type command beside the command.
  EXPECT_EQ(groups[4].dump(),
            R"({"hooks":[{"command":")" + k_claude_prompt + R"(","type":"command"}]})");

  auto repeated = add_hook_entry(document, "UserPromptSubmit", k_claude_prompt);
  ASSERT_TRUE(repeated);
  // The second call finds the group the first one added.
  EXPECT_FALSE(*repeated);
  EXPECT_EQ(groups.size(), 5U);
}

TEST(AddHookEntry, writes_the_matcher_and_finds_the_command_under_any_matcher) {
  auto document = nlohmann::json::object();
  const std::string command = "quillstead adapter-hook codex --event pre-tool-use";
  auto added = add_hook_entry(document, "PreToolUse", command, "apply_patch");
  ASSERT_TRUE(added);
  EXPECT_TRUE(*added);
  EXPECT_EQ(document.dump(), R"({"hooks":{"PreToolUse":[{"hooks":[{"command":")" + command +
                                 R"(","type":"command"}],"matcher":"apply_patch"}]}})");
  // A user who widened the matcher keeps theirs.
  document["hooks"]["PreToolUse"][0]["matcher"] = "Edit|Write";
  // Matching is by command alone, so nothing is added or rewritten and the result is false.
  auto repeated = add_hook_entry(document, "PreToolUse", command, "apply_patch");
  ASSERT_TRUE(repeated);
  EXPECT_FALSE(*repeated);
}

TEST(AddHookEntry, creates_the_hooks_object_and_the_event_array) {
  auto document = nlohmann::json::object();
  // Starting from an empty object, both the hooks object and the event array are created.
  auto added = add_hook_entry(document, "SessionStart", k_claude_start);
  ASSERT_TRUE(added);
  EXPECT_TRUE(*added);
  EXPECT_EQ(document.dump(), R"({"hooks":{"SessionStart":[{"hooks":[{"command":")" +
                                 k_claude_start + R"(","type":"command"}]}]}})");
}
