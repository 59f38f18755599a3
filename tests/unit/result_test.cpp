/*
 * Tests the Result type with its TRY and TRY_ASSIGN macros. The helpers return either a value or
 * an Error on demand and count how often they are called. That lets the tests show that a failure
 * returns early with the first error, and that each wrapped expression is evaluated exactly once.
 */
#include "util/result.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace quillstead {
namespace {

Result<int> number_or_error(bool succeed, int& calls) {
  // calls is incremented before the choice is made, so every evaluation is counted, whether it
  // succeeds or fails.
  ++calls;
  if (!succeed) {
    return fail(Error{"no number"});
  }
  return 7;
}

// A move-only value checks that TRY_ASSIGN can bind results that cannot be copied.
Result<std::unique_ptr<int>> owned(bool succeed) {
  if (!succeed) {
    return fail(Error{"nothing owned"});
  }
  return std::make_unique<int>(3);
}

// The steps after a TRY that failed must not run: each one notes itself here.
Result<void> two_steps(bool first, bool second, std::vector<std::string>& done, int& calls) {
  TRY(number_or_error(first, calls));
  done.emplace_back("first");
  TRY(number_or_error(second, calls));
  done.emplace_back("second");
  // The empty brace list is the success value, as the second half of the test expects.
  return {};
}

TEST(Try, passes_the_first_error_on_and_stops_there) {
  std::vector<std::string> done;
  int calls = 0;
  auto failed = two_steps(true, false, done, calls);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "no number");
  EXPECT_EQ(done, std::vector<std::string>{"first"});
  EXPECT_EQ(calls, 2); // each expression evaluated once

  done.clear();
  calls = 0;
  EXPECT_TRUE(two_steps(true, true, done, calls));
  EXPECT_EQ(done, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(calls, 2);
}

// A declared target, a variable already there, and a value that can only move.
Result<int> sum_of(bool first, bool second, bool third) {
  // calls is local, so 100 * calls shows how many of the first two steps ran.
  int calls = 0;
  TRY_ASSIGN(const int declared, number_or_error(first, calls));
  int existing = 1;
  TRY_ASSIGN(existing, number_or_error(second, calls));
  TRY_ASSIGN(std::unique_ptr<int> moved, owned(third));
  // When every step succeeds the sum is 7 + 7 + 3 + 100 * 2 = 217. Evaluating any expression a
  // second time would add another 100 per extra call.
  return declared + existing + *moved + 100 * calls;
}

TEST(TryAssign, binds_the_value_or_passes_the_error_on) {
  auto sum = sum_of(true, true, true);
  ASSERT_TRUE(sum);
  EXPECT_EQ(*sum, 7 + 7 + 3 + 200);

  const struct {
    bool first, second, third;
    const char* message;
  } failures[] = {
      {false, true, true, "no number"},
      {true, false, true, "no number"},
      {true, true, false, "nothing owned"},
  };
  // Each row fails at a different step, including the move-only one, and the message shows which
  // error came back.
  for (const auto& failure : failures) {
    auto failed = sum_of(failure.first, failure.second, failure.third);
    ASSERT_FALSE(failed) << failure.message;
    EXPECT_EQ(failed.error().message, failure.message);
  }
}

} // namespace
} // namespace quillstead
