#include "adapters/install_config.hpp"
#include "config.hpp"
#include "temp_dir.hpp"
#include "update.hpp"
#include "write_plan.hpp"

#include <gtest/gtest.h>

using namespace quillstead;
using quillstead::test_support::TempDir;

namespace {

struct EditCase {
  std::string before;
  std::string after;
};

// quillstead.yaml as `adapters enable codex` plans it.
std::string enable_codex(const std::string& before) {
  TempDir repo;
  repo.write("quillstead.yaml", before);
  WritePlan plan(repo.path());
  auto recorded = adapters::record_adapter(plan, "codex");
  EXPECT_TRUE(recorded) << (recorded ? "" : recorded.error().message);
  auto text = plan.read("quillstead.yaml");
  return text ? *text : "<unreadable>";
}

// quillstead.yaml as `update` writes it.
std::string update(const std::string& before) {
  TempDir repo;
  repo.write("quillstead.yaml", before);
  auto report = update_repository(repo.path());
  EXPECT_TRUE(report) << (report ? "" : report.error().message);
  return repo.read("quillstead.yaml");
}

std::string with_pin(std::string text, const std::string& pin) {
  text.replace(text.find("recommended@2"), 13, pin);
  return text;
}

} // namespace

// Only the bytes of the change are written; comments, blank lines, quoting,
// style and line breaks stay as the team wrote them.
TEST(EnableInPlace, adds_or_switches_on_the_entry_where_it_belongs) {
  const std::string init(k_default_config_text);
  const EditCase cases[] = {
      {init, init + "adapters:\n  codex: true\n"},
      {"version: 1 # v\n# last", "version: 1 # v\n# last\nadapters:\n  codex: true\n"},
      {"version: 1\r\n# c\r\n", "version: 1\r\n# c\r\nadapters:\r\n  codex: true\r\n"},
      {"\xEF\xBB\xBF# c\nversion: 1\n", "\xEF\xBB\xBF# c\nversion: 1\nadapters:\n  codex: true\n"},
      {"adapters:\n  # mine\n    claude-code: true # on\n\n# tail\nversion: 1\n",
       "adapters:\n  # mine\n    claude-code: true # on\n    codex: true\n\n# tail\nversion: 1\n"},
      {"adapters:\n  codex: false  # off for now\nversion: 1\n",
       "adapters:\n  codex: true  # off for now\nversion: 1\n"},
      {"# c\nadapters:\n  codex:\n  claude-code:\n",
       "# c\nadapters:\n  codex: true\n  claude-code:\n"},
      {"# c\nadapters:\n  claude-code:", "# c\nadapters:\n  claude-code:\n  codex: true\n"},
      {"version: 1\nadapters: {claude-code: true} # c\n",
       "version: 1\nadapters: {claude-code: true, codex: true} # c\n"},
      {"# c\nadapters: { codex: 'yes', claude-code: true, }\n",
       "# c\nadapters: { codex: true, claude-code: true, }\n"},
      {"# c\nadapters: {\n  claude-code: true\n}\n",
       "# c\nadapters: {\n  claude-code: true, codex: true\n}\n"},
      {"adapters: {}  # none\n", "adapters: {codex: true}  # none\n"},
      {"adapters:  # none yet\n# below\nversion: 1\n",
       "adapters:  # none yet\n  codex: true\n# below\nversion: 1\n"},
      {"# c\r\nadapters:\r\nversion: 1\r\n", "# c\r\nadapters:\r\n  codex: true\r\nversion: 1\r\n"},
  };
  for (const auto& [before, after] : cases) {
    EXPECT_EQ(enable_codex(before), after) << before;
  }
}

// A value that is neither a mapping nor empty, or a layout the edit cannot
// change cleanly, is written again as a whole, as the tree holds it.
TEST(EnableInPlace, falls_back_to_writing_the_whole_tree) {
  const EditCase cases[] = {
      {"# c\nversion: 1\nadapters: [codex]\n", "version: 1\nadapters:\n  codex: true\n"},
      {"adapters: ~ # c\n", "adapters:\n  codex: true\n"},
      {"{version: 1} # c\n", "version: 1\nadapters:\n  codex: true\n"},
      // Added after the comment, the entry would be part of it.
      {"adapters: {claude-code: true # c\n}\n", "adapters:\n  claude-code: true\n  codex: true\n"},
      {"adapters:\n  ? claude-code\n  : false\n",
       "adapters:\n  claude-code: false\n  codex: true\n"},
      {"version: 1\n...\n", "version: 1\nadapters:\n  codex: true\n"},
  };
  for (const auto& [before, after] : cases) {
    EXPECT_EQ(enable_codex(before), after) << before;
  }
}

// A file without comments loses nothing when written again, so it is, in the
// form such files have always been given.
TEST(EditInPlace, only_a_file_with_comments_is_edited_in_place) {
  EXPECT_EQ(update("version: 1\nsuites: [recommended@1]\n"),
            "version: 1\nsuites:\n- recommended@2\n");
  EXPECT_EQ(enable_codex("version: 1\nadapters: {claude-code: true}\n"),
            "version: 1\nadapters:\n  claude-code: true\n  codex: true\n");
  EXPECT_EQ(update("version: 1\nsuites: [recommended@1] # c\n"),
            "version: 1\nsuites: [recommended@2] # c\n");
}

TEST(UpdateInPlace, moves_each_outdated_pin_where_it_stands) {
  const std::string init(k_default_config_text);
  const EditCase cases[] = {
      {with_pin(init, "recommended@1"), init},
      {"version: 1\nsuites: [recommended@1] # pinned\n",
       "version: 1\nsuites: [recommended@2] # pinned\n"},
      {"# c\nversion: 1\nsuites: ['recommended@1']", "# c\nversion: 1\nsuites: ['recommended@2']"},
      {"version: 1\nsuites:\n  # built in\n  - \"recommended@1\"  # why\n",
       "version: 1\nsuites:\n  # built in\n  - \"recommended@2\"  # why\n"},
      {"# c\r\nversion: 1\r\nsuites: [!!str recommended@0]\r\n",
       "# c\r\nversion: 1\r\nsuites: [!!str recommended@2]\r\n"},
      // A pin that would repeat an earlier current one goes, with its separator.
      {"version: 1\nsuites: [recommended@2,  recommended@1] # c\n",
       "version: 1\nsuites: [recommended@2] # c\n"},
      {"# c\nversion: 1\nsuites: [recommended@1 , recommended@2]\n",
       "# c\nversion: 1\nsuites: [recommended@2]\n"},
      {"version: 1\nsuites:\n- recommended@1\n- recommended@0 # old\n- recommended@2",
       "version: 1\nsuites:\n- recommended@2\n"},
      {"version: 1\r\nsuites:\r\n  - recommended@1\r\n  - recommended@1\r\n# end\r\n",
       "version: 1\r\nsuites:\r\n  - recommended@2\r\n# end\r\n"},
  };
  for (const auto& [before, after] : cases) {
    EXPECT_EQ(update(before), after) << before;
  }
}

TEST(UpdateInPlace, falls_back_to_writing_the_whole_tree) {
  const EditCase cases[] = {
      // A comment between the pins would be left without its neighbour.
      {"version: 1\nsuites: [recommended@2, # old\n  recommended@1]\n",
       "version: 1\nsuites:\n- recommended@2\n"},
      {"# c\nversion: 1\nsuites:\n- recommended@2\n- >-\n  recommended@1\n",
       "version: 1\nsuites:\n- recommended@2\n"},
  };
  for (const auto& [before, after] : cases) {
    EXPECT_EQ(update(before), after) << before;
  }
}

// Changed in place, the anchored pin would move its alias too; the whole
// rewrite that keeps the alias's value is refused as before.
TEST(UpdateInPlace, pin_under_an_anchor_is_refused) {
  TempDir repo;
  const std::string before = "version: 1\nsuites: &s [recommended@1]\nother: *s\n";
  repo.write("quillstead.yaml", before);
  auto report = update_repository(repo.path());
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().message.rfind("quillstead.yaml uses YAML aliases", 0), 0U);
  EXPECT_EQ(repo.read("quillstead.yaml"), before);
}
