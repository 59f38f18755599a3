#include "util/utf8.hpp"

#include <gtest/gtest.h>
#include <string>

namespace quillstead::utf8 {
namespace {

// Validation steps over ASCII eight bytes at a time; a bad or a multi-byte
// sequence must be found wherever it sits against those blocks.
TEST(IsValid, finds_every_sequence_whatever_its_place_among_ascii_blocks) {
  for (std::size_t at = 0; at <= 24; ++at) {
    const std::string before(at, 'a');
    const std::string after(24 - at, 'b');
    EXPECT_TRUE(is_valid(before + "\xC3\xA9" + after)) << at;
    EXPECT_TRUE(is_valid(before + "\xF0\x9F\x98\x80" + after)) << at;
    EXPECT_FALSE(is_valid(before + "\xFF" + after)) << at;
    EXPECT_FALSE(is_valid(before + "\xC3" + after)) << at;
    EXPECT_FALSE(is_valid(before + "\xE2\x80" + after)) << at;
    EXPECT_FALSE(is_valid(before + "\xED\xA0\x80" + after)) << at; // a surrogate
  }
  EXPECT_TRUE(is_valid(""));
  EXPECT_TRUE(is_valid(std::string(64, 'x')));
  EXPECT_FALSE(is_valid(std::string(63, 'x') + "\x80"));
}

// What a JavaScript program's string length says of the same text.
TEST(CountUtf16Units, counts_two_for_characters_beyond_the_basic_plane) {
  EXPECT_EQ(count_utf16_units(""), 0u);
  EXPECT_EQ(count_utf16_units("a\n"), 2u);
  EXPECT_EQ(count_utf16_units("\xC3\xA9\xE2\x80\x94\xEF\xBF\xBF"), 3u); // U+FFFF is one
  EXPECT_EQ(count_utf16_units("\xF0\x90\x80\x80\xF0\x9F\x98\x80"), 4u); // U+10000, an emoji
  EXPECT_EQ(count_utf16_units("\xFF\xE2\x80"), 2u); // each ill-formed sequence as U+FFFD
}

} // namespace
} // namespace quillstead::utf8
