/*
 * Tests update_repository and updated_suites. update_repository reads quillstead.yaml, rewrites
 * outdated suite pins and resyncs each enabled adapter in name order. updated_suites lists what
 * each outdated pin becomes. A failure comes back as an error message, and in each failing case
 * here the repository keeps its files unchanged.
 */
#include "adapters/install.hpp"
#include "suite.hpp"
#include "temp_dir.hpp"
#include "update.hpp"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace quillstead;
using quillstead::test_support::TempDir;

namespace {

// Reports a failed update with its message but still returns an empty report, so the calling test
// goes on to its other checks.
UpdateReport update(const TempDir& repo) {
  auto report = update_repository(repo.path());
  EXPECT_TRUE(report) << (report ? "" : report.error().message);
  return report ? *report : UpdateReport{};
}

using Names = std::vector<std::string>;

} // namespace

TEST(UpdatedSuites, gives_the_current_pin_for_each_lower_version_of_the_suite) {
  // Results come one per moved pin and in order, so two outdated entries give two results.
  // Splitting at the last "@" makes "a@b@recommended@1" name another suite, so it is not moved.
  const std::pair<Names, Names> cases[] = {
      {{"recommended@1", "recommended", "other@2", "recommended1"}, {}},
      {{"recommended@0"}, {"recommended@1"}},
      {{"recommended@00", "recommended@0"}, {"recommended@1", "recommended@1"}},
      // Newer, empty or unreadable versions are not moved down.
      {{"recommended@2", "recommended@", "recommended@-1", "recommended@0x", "recommended@ 0"}, {}},
      {{"recommended@0", "recommended@1", "recommended@0"}, {"recommended@1", "recommended@1"}},
      {{"a@b@recommended@1", "recommended@1@2"}, {}},
  };
  for (const auto& [pins, expected] : cases) {
    EXPECT_EQ(updated_suites(pins), expected) << testing::PrintToString(pins);
  }
}

TEST(UpdateRepository, without_config_does_nothing) {
  TempDir repo;
  const UpdateReport report = update(repo);
  EXPECT_TRUE(report.suites_updated.empty());
  EXPECT_TRUE(report.adapters_resynced.empty());
  // With no configuration, nothing at all is written.
  EXPECT_TRUE(repo.list().empty());
}

TEST(UpdateRepository, init_config_without_adapters_stays_as_it_is) {
  TempDir repo;
  repo.write("quillstead.yaml", "version: 1\nsuites: [recommended@1]\n");
  const UpdateReport report = update(repo);
  EXPECT_TRUE(report.suites_updated.empty());
  EXPECT_TRUE(report.adapters_resynced.empty());
  EXPECT_EQ(repo.read("quillstead.yaml"), "version: 1\nsuites: [recommended@1]\n");
  // A config without adapters leads to no docs folder.
  EXPECT_FALSE(repo.has("docs"));
}

TEST(UpdateRepository, outdated_pins_are_written_as_the_current_pin) {
  // Each case holds the file before, how many pins the report lists as moved, and the file after.
  // Two equal pins moved in block style leave one list entry, while the report still counts both.
  const std::tuple<std::string, std::size_t, std::string> cases[] = {
      {"version: 1\nsuites: [recommended@1, recommended@0]\n", 1,
       "version: 1\nsuites: [recommended@2]\n"},
      {"suites:\n- recommended@0\n- recommended@0\nversion: 1\n", 2,
       "suites:\n- recommended@1\nversion: 1\n"},
  };
  for (const auto& [before, count, after] : cases) {
    TempDir repo;
    repo.write("quillstead.yaml", before);
    EXPECT_EQ(update(repo).suites_updated, Names(count, "recommended@1")) << before;
    EXPECT_EQ(repo.read("quillstead.yaml"), after);
  }
}

TEST(UpdateRepository, resyncs_enabled_adapters_in_name_order) {
  TempDir repo;
  repo.write("quillstead.yaml",
             "version: 1\nsuites: [recommended@0]\nadapters: {codex: true, claude-code: true}\n");
  const UpdateReport report = update(repo);
  EXPECT_EQ(report.suites_updated, Names{"recommended@1"});
  // Adapters come back sorted by name, though codex is listed first, and the adapters line itself
  // stays byte for byte.
  EXPECT_EQ(report.adapters_resynced, (Names{"claude-code", "codex"}));
  EXPECT_EQ(repo.read("quillstead.yaml"),
            "version: 1\nsuites: [recommended@2]\nadapters: {codex: true, claude-code: true}\n");
  EXPECT_TRUE(repo.has(".claude/settings.json"));
  EXPECT_TRUE(repo.has(".codex/hooks.json"));
  EXPECT_TRUE(repo.has("docs/quillstead/example.md"));
  // The rewritten pin is the one the skills come from.
  EXPECT_EQ(repo.list(".agents/skills").size(), 31U);
}

TEST(UpdateRepository, skips_disabled_adapters_and_restores_edited_skills) {
  TempDir repo;
  repo.write("quillstead.yaml", "version: 1\nsuites: [recommended@1]\n");
  // enable_adapter installs codex's files first; then the configuration is rewritten with
  // claude-code turned off.
  ASSERT_TRUE(adapters::enable_adapter(repo.path(), "codex"));
  repo.write("quillstead.yaml", "version: 1\nsuites: [recommended@1]\n"
                                "adapters: {claude-code: false, codex: true}\n");
  const std::string skill = suite::skills(suite::recommended()).front().id;
  const std::string file = ".agents/skills/" + skill + "/SKILL.md";
  const std::string original = repo.read(file);
  repo.write(file, "edited\n");

  EXPECT_EQ(update(repo).adapters_resynced, Names{"codex"});
  // The hand-edited skill file is written back to its built-in text.
  EXPECT_EQ(repo.read(file), original);
  // A disabled adapter gets no files.
  EXPECT_FALSE(repo.has(".claude"));
}

TEST(UpdateRepository, unknown_adapter_fails_before_anything_is_written) {
  TempDir repo;
  repo.write("quillstead.yaml",
             "version: 1\nadapters: {foo: true, claude-code: true, zed: true}\n");
  auto report = update_repository(repo.path());
  ASSERT_FALSE(report);
  // The message names only the first unknown adapter, and nothing besides the configuration is
  // written.
  EXPECT_EQ(report.error().message, "unknown adapter tool: foo");
  EXPECT_EQ(repo.list(), Names{"quillstead.yaml"});
}

// A pin that is not a built-in suite once the outdated ones are moved fails as
// `check` fails, and the file keeps every pin, a newer one included.
TEST(UpdateRepository, pins_it_cannot_move_fail_as_check_does) {
  // A newer version, another suite and a misspelt name each fail with "unknown suite: " and that
  // pin. The pin that could move in the second case is not written either.
  const std::pair<std::string, std::string> cases[] = {
      {"version: 1\nsuites: [recommended@2]\n", "unknown suite: recommended@2"},
      {"version: 1\nsuites: [recommended@0, other@2]\n", "unknown suite: other@2"},
      {"version: 1\nsuites: [recomended@1]\nadapters: {codex: true}\n",
       "unknown suite: recomended@1"},
  };
  for (const auto& [before, message] : cases) {
    TempDir repo;
    repo.write("quillstead.yaml", before);
    auto report = update_repository(repo.path());
    ASSERT_FALSE(report) << before;
    EXPECT_EQ(report.error().message, message);
    EXPECT_EQ(repo.list(), Names{"quillstead.yaml"});
    EXPECT_EQ(repo.read("quillstead.yaml"), before);
  }
}

TEST(UpdateRepository, invalid_config_fails_with_the_loader_message) {
  TempDir repo;
  repo.write("quillstead.yaml", "suites: [recommended@0]\n");
  auto report = update_repository(repo.path());
  ASSERT_FALSE(report);
  // The loader's message is passed on whole, and the file stays as it was.
  EXPECT_EQ(report.error().message, "invalid quillstead configuration: missing field `version`");
  EXPECT_EQ(repo.read("quillstead.yaml"), "suites: [recommended@0]\n");
}
