#include "check.hpp"
#include "suite.hpp"

#include <gtest/gtest.h>

namespace quillstead {
namespace {

TEST(LoadSuiteSkills, repeated_pin_adds_its_skills_once) {
  Config config;
  config.suites = {"recommended@1", "recommended@1", "other@1", "recommended@1"};
  const std::vector<Skill> skills = load_suite_skills(config);
  ASSERT_EQ(skills.size(), suite::recommended().skill_ids.size());
  EXPECT_EQ(skills.front().id, suite::recommended().skill_ids.front());
}

} // namespace
} // namespace quillstead
