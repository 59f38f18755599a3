/*
 * Checks fit_context, which joins context items in order into one text within the agent's UTF-16
 * unit limit. Once an item does not fit, it drops that item and every later one, and ends the text
 * with a closing line that names them. Kept texts are joined with nothing between them. The
 * closing line follows two line feeds, or stands alone when nothing was kept.
 */
#include "adapters/context_limit.hpp"
#include "util/utf8.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quillstead::adapters {
namespace {

using Items = std::vector<ContextItem>;

const std::string k_command = "quillstead context --prompt \"\xE2\x80\xA6\"";
const std::string k_left_out = "Left out to stay within the agent's 10,000-character limit: ";
const std::string k_emoji = "\xF0\x9F\x98\x80"; // one character, two UTF-16 units

// The aggregate takes the text, then the key, then false. skill below sets that flag true and
// prefixes its key with "skill:", which changes how the closing line says where to see the item.
ContextItem standard(std::string key, std::string text) {
  return {std::move(text), std::move(key), false};
}

ContextItem skill(std::string name, std::string text) {
  return {std::move(text), "skill:" + std::move(name), true};
}

// Sizes are measured in UTF-16 units, the unit the limit is checked in, so a four-byte character
// counts as 2.
std::size_t units(const std::string& text) {
  return utf8::count_utf16_units(text);
}

struct SizeCase {
  const char* name;
  std::string second; // after a first item "A", so one unit less than the total
  bool whole;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.name;
}

class FitContextSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FitContextSizes, keeps_the_text_whole_up_to_the_limit_and_cuts_past_it) {
  const SizeCase& c = GetParam();
  // Traced: "A" plus "\n" plus 9,998 b's is 10,000 units and stays whole. One more b makes 10,001,
  // so "b" is dropped and named instead.
  const FittedContext fitted =
      fit_context(Items{standard("a", "A"), standard("b", c.second)}, k_command);
  if (c.whole) {
    EXPECT_EQ(fitted.text, "A" + c.second);
    EXPECT_EQ(fitted.kept, 2u);
  } else {
    EXPECT_EQ(fitted.text, "A\n\n" + k_left_out + "b. See them with: " + k_command);
    EXPECT_EQ(fitted.kept, 1u);
  }
  EXPECT_LE(units(fitted.text), k_agent_context_limit);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitContextSizes,
    ::testing::Values(
        SizeCase{"total_9999", "\n" + std::string(9997, 'b'), true},
        SizeCase{"total_10000", "\n" + std::string(9998, 'b'), true},
        SizeCase{"total_10001", "\n" + std::string(9999, 'b'), false},
        // 9,999 characters in 10,000 units: fits exactly.
        SizeCase{"surrogate_pair_at_the_edge", "\n" + std::string(9996, 'b') + k_emoji, true},
        // 10,000 characters, which Codex would keep, in 10,001 units.
        SizeCase{"surrogate_pair_past_the_edge", "\n" + std::string(9997, 'b') + k_emoji, false}));

TEST(FitContext, cuts_before_the_first_item_that_does_not_fit_and_keeps_room_for_the_note) {
  // "a" fits, "big" does not; "c" would, but nothing after the cut is kept.
  const std::vector<ContextItem> items = {
      standard("a", "A"), standard("big", std::string(10000, 'x')), standard("c", "C")};
  // Both dropped keys are named in their order, joined by ", ".
  EXPECT_EQ(fit_context(items, k_command).text,
            "A\n\n" + k_left_out + "big, c. See them with: " + k_command);

  // The first item fits alone but leaves no room for the closing line.
  const std::vector<ContextItem> tight = {standard("a", std::string(9999, 'x')),
                                          standard("b", "BB")};
  // The 9,999 units fit alone, but adding the closing line would overflow, so "a" is dropped too
  // and nothing precedes the note.
  const FittedContext fitted = fit_context(tight, "quillstead context");
  EXPECT_EQ(fitted.text, k_left_out + "a, b. See them with: quillstead context");
  EXPECT_EQ(fitted.kept, 0u);
}

TEST(FitContext, names_where_standards_and_skills_are_seen) {
  const std::string big(10000, 'x');
  // With standards and skills both dropped, the command is given for the standards only.
  EXPECT_EQ(fit_context(Items{standard("a", big), skill("s", "S")}, k_command).text,
            k_left_out + "a, skill:s. See the standards with: " + k_command +
                "; the skills are among the agent's installed skills.");
  // When only skills are dropped, the note gives no command at all.
  EXPECT_EQ(
      fit_context(Items{standard("a", "A"), skill("s", big), skill("t", "T")}, k_command).text,
      "A\n\n" + k_left_out + "skill:s, skill:t. They are among the agent's installed skills.");
}

TEST(FitContext, a_closing_line_too_long_for_every_name_counts_the_rest) {
  std::vector<ContextItem> items;
  for (int i = 0; i < 200; ++i) {
    const std::string key = std::to_string(1000 + i) + std::string(96, 'k');
    // Each key is 100 characters and each text 205 units, so at most 48 texts fit in 10,000 units.
    // That leaves more than 150 keys, far more than the note has room to name.
    items.push_back(standard(key, "\n- " + key + ": " + std::string(100, 'r')));
  }
  const FittedContext fitted = fit_context(items, k_command);
  EXPECT_LE(units(fitted.text), k_agent_context_limit);
  ASSERT_GT(fitted.kept, 0u);
  ASSERT_LT(fitted.kept, items.size());
  // The first item left out is named first, and the count covers the unnamed.
  const std::string note = fitted.text.substr(fitted.text.rfind('\n') + 1);
  // rfind at position 0 checks that the note starts with this prefix.
  EXPECT_EQ(note.rfind(k_left_out + items[fitted.kept].key + ", ", 0), 0u) << note;
  const std::string names = note.substr(k_left_out.size(), note.find(" and ") - k_left_out.size());
  // Named keys are separated by commas, so the commas plus one give their number.
  const auto named = static_cast<std::size_t>(std::count(names.begin(), names.end(), ',')) + 1;
  EXPECT_GT(named, 1u);
  EXPECT_NE(note.find(" and " + std::to_string(items.size() - fitted.kept - named) +
                      " more. See them with: "),
            std::string::npos)
      << note;

  // A name longer than the limit is only counted.
  const std::vector<ContextItem> huge = {
      standard(std::string(10000, 'k'), std::string(10001, 'x'))};
  // The key alone exceeds the limit, so not even one name fits and the note falls back to a bare
  // count.
  EXPECT_EQ(fit_context(huge, k_command).text,
            k_left_out + "1 item(s). See them with: " + k_command);
}

} // namespace
} // namespace quillstead::adapters
