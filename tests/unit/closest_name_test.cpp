#include "util/closest_name.hpp"

#include <array>
#include <gtest/gtest.h>
#include <string_view>

namespace quillstead::closest_name {
namespace {

constexpr std::array<std::string_view, 7> k_keys = {
    "version", "suites", "standards", "adapters", "reinject-after-prompts", "id", "must-read"};

TEST(ClosestName, suggests_the_name_a_typo_was_meant_to_be) {
  struct Case {
    std::string_view typed;
    std::string_view expected; // "" for no suggestion
  };
  const Case cases[] = {
      {"suite", "suites"},        // a missing letter
      {"standard", "standards"},  //
      {"must_read", "must-read"}, // "_" for "-" is no edit
      {"Must-Read", "must-read"}, // nor is case
      {"verison", "version"},     // two letters swapped
      {"adaptors", "adapters"},   //
      {"reinject-after-prompt", "reinject-after-prompts"},
      {"ix", "id"},     // short names allow one edit
      {"xy", ""},       // but not two
      {"keywords", ""}, // nothing close
      {"version", ""},  // known names need no suggestion
      {"", ""},         //
  };
  for (const Case& c : cases) {
    const auto found = find(c.typed, k_keys);
    EXPECT_EQ(found.value_or(""), c.expected) << c.typed;
  }
}

TEST(ClosestName, words_the_suggestion) {
  EXPECT_EQ(did_you_mean("suite", k_keys), "did you mean `suites`?");
  EXPECT_EQ(did_you_mean("colour", k_keys), "");
}

} // namespace
} // namespace quillstead::closest_name
