#include "adapters/hook_file_json.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace quillstead::adapters {
namespace {

constexpr auto k_allowed = HookFileComments::allowed;
constexpr auto k_refused = HookFileComments::refused;

struct LossCase {
  std::string text;
  HookFileComments comments;
  std::optional<std::string> loss;
};

const std::string k_repeated = " is given twice, and a rewrite would keep only its last value";
const std::string k_rounded = " does not fit in 64 bits, and a rewrite would round it";
const std::string k_commented = "it has comments, which a rewrite would drop";

TEST(RewriteLoss, names_the_repeated_key_or_the_wide_integer_or_the_comments) {
  const LossCase cases[] = {
      // What a rewrite gives back as it was: keys repeated in different objects,
      // integers at the ends of both 64-bit ranges, floats of any size.
      {R"({"a": {"k": 1}, "b": {"k": 2}, "c": [{"k": 1}, {"k": 1}]})", k_refused, std::nullopt},
      {R"({"u": 18446744073709551615, "i": -9223372036854775808, "f": [1.5e300, 2E-9]})", k_refused,
       std::nullopt},
      {"{\"a\": \"// not a comment /* either */\"}", k_allowed, std::nullopt},
      {"\xEF\xBB\xBF{}", k_allowed, std::nullopt},
      // The first key given twice, by its path.
      {R"({"permissions": {"allow": ["a"]}, "permissions": {"deny": []}})", k_refused,
       "key permissions" + k_repeated},
      {R"({"permissions": {"allow": ["a"], "allow": ["b"]}})", k_refused,
       "key permissions.allow" + k_repeated},
      {R"({"hooks": {"Stop": [{}, {"x": 1, "x": 1}]}})", k_refused,
       "key hooks.Stop[1].x" + k_repeated},
      {R"({"a b": {"\n::x": 1, "\n::x": 2}})", k_refused, R"(key "a b"."\n::x")" + k_repeated},
      // An integer that the reader would turn into a float.
      {R"({"env": {"N": 18446744073709551616}})", k_refused,
       "the integer 18446744073709551616 at env.N" + k_rounded},
      {R"({"x": [0, -9223372036854775809]})", k_refused,
       "the integer -9223372036854775809 at x[1]" + k_rounded},
      // Comments, where the tool reads them.
      {"{\n  // ours\n  \"a\": 1\n}", k_allowed, k_commented},
      {"{\"a\": /* ours */ 1}", k_allowed, k_commented},
  };
  for (const LossCase& c : cases) {
    ASSERT_TRUE(parse_hook_file(c.text, c.comments)) << c.text;
    EXPECT_EQ(rewrite_loss(c.text, c.comments), c.loss) << c.text;
  }
}

TEST(ParseHookFile, skips_comments_only_for_a_tool_that_allows_them) {
  const std::string commented = "// [[[[ \"\n{\"a\": /* { */ [1], // ]]\n\"b\": {}}";
  const auto read = parse_hook_file(commented, k_allowed);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->dump(), R"({"a":[1],"b":{}})");
  EXPECT_FALSE(parse_hook_file(commented, k_refused));

  // Brackets in a comment do not count towards the nesting limit.
  const std::string brackets = "{// " + std::string(200, '[') + "\n}";
  EXPECT_TRUE(parse_hook_file(brackets, k_allowed));

  // An error after a comment is placed where it is, not at the comment.
  const auto wrong = parse_hook_file("{\n  // ours\n  \"a\": }\n", k_allowed);
  ASSERT_FALSE(wrong);
  const std::string ending = " at line 3 column 8";
  EXPECT_TRUE(wrong.error().message.ends_with(ending)) << wrong.error().message;
  const auto open = parse_hook_file("{} /* never closed", k_allowed);
  ASSERT_FALSE(open);
  EXPECT_NE(open.error().message.find("missing closing '*/'"), std::string::npos)
      << open.error().message;
}

} // namespace
} // namespace quillstead::adapters
