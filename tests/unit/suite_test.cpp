/*
 * Checks the suite pin helpers: parse_pin splits a pin at its last "@", find_suite knows only
 * exact built-in pins, and newer_pin says which pins move up to k_recommended_pin.
 */
#include "suite.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace quillstead::suite {
namespace {

TEST(ParsePin, splits_at_the_last_at_sign) {
  struct Case {
    std::string text;
    std::optional<std::pair<std::string, std::string>> pin;
  };
  // Each case pairs a text with its expected name and version. "a@b@2" splits into "a@b" and "2",
  // an empty name or version still gives a value, and text with no "@" gives none.
  const Case cases[] = {
      {"recommended@1", {{"recommended", "1"}}},
      {"a@b@2", {{"a@b", "2"}}},
      {"name@", {{"name", ""}}},
      {"@1", {{"", "1"}}},
      {"recommended", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto pin = parse_pin(c.text);
    // ASSERT ends the test when presence differs, so the dereference below runs only when both
    // sides hold a value.
    ASSERT_EQ(pin.has_value(), c.pin.has_value()) << c.text;
    if (pin) {
      // The parsed parts are turned into std::string so the pair compares directly with the
      // expected strings.
      EXPECT_EQ(std::make_pair(std::string(pin->name), std::string(pin->version)), *c.pin);
    }
  }
}

TEST(FindSuite, knows_only_the_exact_current_pin) {
  EXPECT_EQ(find_suite(k_recommended_pin), &recommended());
  // Every version ever shipped stays built in.
  ASSERT_NE(find_suite("recommended@1"), nullptr);
  EXPECT_EQ(find_suite("recommended@1")->pin, "recommended@1");
  // A changed case, spaces on either side, a leading zero, a missing version and the empty string
  // all miss, so the lookup neither trims nor folds case.
  for (const std::string pin : {"recommended@0", "recommended@3", "recommended@01", "recommended",
                                "Recommended@2", " recommended@2", "recommended@2 ", ""}) {
    EXPECT_EQ(find_suite(pin), nullptr) << pin;
  }
}

// The cases that a configuration could hold are in UpdatedSuites; these are the edges.
TEST(NewerPin, moves_only_a_readable_lower_version_of_a_known_suite) {
  // Extra leading zeros still read as a lower version and move. A version too large to read, a
  // leading sign, an empty name or another suite's name gives nullopt.
  const std::pair<std::string, std::optional<std::string_view>> cases[] = {
      {"recommended@0", k_recommended_pin},
      {"recommended@000", k_recommended_pin},
      {"recommended@1", k_recommended_pin},
      {"recommended@2", std::nullopt},
      {"recommended@18446744073709551616", std::nullopt},
      {"recommended@+0", std::nullopt},
      {"@0", std::nullopt},
      {"other@0", std::nullopt},
  };
  for (const auto& [pin, expected] : cases) {
    EXPECT_EQ(newer_pin(pin), expected) << pin;
  }
}

} // namespace
} // namespace quillstead::suite
