#include "check.hpp"
#include "suite.hpp"
#include "temp_dir.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace quillstead {
namespace {

TEST(LoadSuiteSkills, repeated_pin_adds_its_skills_once) {
  Config config;
  config.suites = {"recommended@1", "recommended@1", "other@1", "recommended@1"};
  const std::vector<Skill> skills = load_suite_skills(config);
  const suite::Suite& pinned = *suite::find_suite("recommended@1");
  ASSERT_EQ(skills.size(), pinned.skill_ids.size());
  EXPECT_EQ(skills.front().id, pinned.skill_ids.front());
}

// The folder a pattern's documents are found in is its leading components
// without a wildcard; handed to another user, only the patterns that start
// their walk in it, or below it, are refused.
TEST(EnsureTrustedStandardsFolder, judges_the_folder_the_pattern_starts_in) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "handing files to another user needs root";
  }
  test_support::TempDir repo;
  std::filesystem::create_directories(repo / "theirs/mine");
  ASSERT_EQ(::chown((repo / "theirs").c_str(), 65534, 65534), 0);
  const struct {
    std::string pattern;
    bool refused;
  } cases[] = {
      {"theirs/**/*.md", true},    {"theirs/a.md", true},
      {"theirs/*/a.md", true},     {(repo / "theirs/*.md").string(), true},
      {"theirs/mine/*.md", false}, // a folder of root's: its owner is judged
      {"*/a.md", false},           {"**/*.md", false},
      {"missing/**/*.md", false},  {"theirs.md", false},
  };
  for (const auto& c : cases) {
    const auto trusted = ensure_trusted_standards_folder(repo.path(), c.pattern);
    EXPECT_EQ(!trusted, c.refused) << c.pattern;
    if (!trusted) {
      EXPECT_EQ(trusted.error().message.rfind("`" + (repo / "theirs").string() + "` belongs", 0),
                0U)
          << trusted.error().message;
    }
  }
}

} // namespace
} // namespace quillstead
