/*
 * Checks parse_config and Config::default_config from the outside: each case feeds YAML text to
 * the parser and then checks either the fields of the Config it yields or the exact error message
 * and source place it reports. The parsed helper keeps a failed parse from stopping a test, so
 * later field checks still run. The success cases pin down how absent, empty, repeated and unknown
 * keys read. The failure cases fix both the full wording and the line and column of each problem.
 */
#include "config.hpp"
#include "suite.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>

namespace quillstead {
namespace {

using Strings = std::vector<std::string>;
using Adapters = std::map<std::string, bool>;

// Expects the parse to succeed and records a non-fatal failure with the error message if it does
// not. It then returns a default Config instead of dereferencing the error, so the caller's checks
// fail visibly rather than reading an invalid value.
Config parsed(std::string_view text) {
  auto config = parse_config(text);
  EXPECT_TRUE(config) << text << " -> " << (config ? "" : config.error().message);
  return config ? *config : Config{};
}

// No file and a fresh `init` are the same configuration.
TEST(DefaultConfig, is_what_init_writes_with_the_default_pattern) {
  const Config config = Config::default_config();
  EXPECT_EQ(config.version, 1U);
  EXPECT_EQ(config.suites, Strings{std::string(suite::k_recommended_pin)});
  EXPECT_EQ(config.standards, Strings{"docs/quillstead/**/*.md"});
  EXPECT_TRUE(config.adapters.empty());
  EXPECT_EQ(config.reinject_after_prompts, 8U);
  EXPECT_EQ(config.keyword_forms, KeywordForms::inflected);
  EXPECT_TRUE(config.session_index);
  // The written text's standards are replaced by the default's before comparing, so this check
  // covers the suites, the reinject count, the keyword forms and the session index, not the
  // pattern or the adapters.
  Config written = parsed(std::string(k_default_config_text));
  written.standards = config.standards;
  EXPECT_EQ(written.suites, config.suites);
  EXPECT_EQ(written.reinject_after_prompts, config.reinject_after_prompts);
  EXPECT_EQ(written.keyword_forms, config.keyword_forms);
  EXPECT_EQ(written.session_index, config.session_index);
}

TEST(ParseConfig, reads_the_text_init_writes) {
  const Config config = parsed("version: 1\nsuites: [recommended@1]\n");
  EXPECT_EQ(config.version, 1U);
  EXPECT_EQ(config.suites, Strings{"recommended@1"});
  EXPECT_TRUE(config.standards.empty());
  EXPECT_TRUE(config.adapters.empty());
  // A present file that omits reinject-after-prompts reads it as 0, not the default 8; the default
  // values apply only when there is no file at all.
  EXPECT_EQ(config.reinject_after_prompts, 0U);
}

TEST(ParseConfig, present_file_leaves_absent_keys_empty) {
  const Config config = parsed("version: 7\n");
  EXPECT_EQ(config.version, 7U);
  EXPECT_TRUE(config.suites.empty());
  EXPECT_TRUE(config.standards.empty());
}

TEST(ParseConfig, reads_every_key) {
  // Exercises the edges in one text: a quoted key still matches, 4294967295 is the largest u32,
  // the integer 2 becomes the text "2", the boolean spellings False and TRUE are accepted, and the
  // hex 0x10 reads as 16. A repeated key inside adapters is accepted, unlike a repeated top-level
  // field.
  const Config config =
      parsed("# quillstead\n\"version\": 4294967295\nsuites:\n  - a@1\n  - 2\n"
             "standards: [docs/**/*.md]\nadapters:\n  codex: true\n"
             "  claude-code: False\n  codex: TRUE\nreinject-after-prompts: 0x10\n");
  EXPECT_EQ(config.version, 4294967295U);
  EXPECT_EQ(config.suites, (Strings{"a@1", "2"})); // any scalar reads as its text
  EXPECT_EQ(config.standards, Strings{"docs/**/*.md"});
  EXPECT_EQ(config.adapters, (Adapters{{"claude-code", false}, {"codex", true}}));
  EXPECT_EQ(config.reinject_after_prompts, 16U);
  // Without keyword-forms or session-index the file reads exact and false, the opposite of the
  // default config's inflected and true.
  EXPECT_EQ(parsed("version: 1\n").keyword_forms, KeywordForms::exact);
  EXPECT_FALSE(parsed("version: 1\n").session_index);
}

TEST(ParseConfig, reads_the_keyword_forms_and_the_session_index) {
  EXPECT_EQ(parsed("version: 1\nkeyword-forms: exact\n").keyword_forms, KeywordForms::exact);
  const Config config = parsed("version: 1\nkeyword-forms: \"inflected\"\nsession-index: True\n");
  EXPECT_EQ(config.keyword_forms, KeywordForms::inflected);
  EXPECT_TRUE(config.session_index);
  EXPECT_FALSE(parsed("version: 1\nsession-index: false\n").session_index);
}

TEST(ParseConfig, empty_values_read_as_empty_collections) {
  // A key with nothing after its colon reads as an empty collection, whereas an explicit `~` for
  // suites is rejected below as a unit value.
  const Config config = parsed("version: 1\nsuites:\nstandards:\nadapters:\n");
  EXPECT_TRUE(config.suites.empty());
  EXPECT_TRUE(config.standards.empty());
  EXPECT_TRUE(config.adapters.empty());
}

TEST(ParseConfig, skips_unknown_keys_whatever_their_value) {
  // Keys are matched case-sensitively, so "Version" is unknown and skipped. The repeated unknown
  // key "extra" is no duplicate-field error either.
  const Config config = parsed("version: 1\nextra: {a: [1, 2]}\nVersion: x\nextra: again\n");
  EXPECT_EQ(config.version, 1U);
}

TEST(ParseConfig, expands_aliases) {
  // The anchor sits on an unknown key, yet its value still reaches suites through the alias.
  const Config config = parsed("version: 1\nx-pins: &pins [a@1]\nsuites: *pins\n");
  EXPECT_EQ(config.suites, Strings{"a@1"});
}

// Columns are 1-based and point at the offending value. In "version: -1" the nine characters
// "version: " come first, so the value starts at column 10. With "version:" and nothing after it,
// the unit value is placed at column 9, just after the colon. Paths name sequence indexes as
// suites[1] and map keys as adapters.codex. Some messages, such as an empty text or a duplicate
// field, carry no place.
TEST(ParseConfig, reports_the_first_problem_as_the_deserializer_does) {
  const struct {
    std::string_view text;
    std::string_view message;
  } cases[] = {
      {"", "EOF while parsing a value"},
      {"# only a comment\n", "EOF while parsing a value"},
      {"{}", "missing field `version`"},
      {"suites: []\n", "missing field `version`"},
      {"---\n", "missing field `version` at line 2 column 1"},
      {"# c\nsuites: []\n", "missing field `version` at line 2 column 1"},
      {"version: 1\nversion: 2\n", "duplicate field `version`"},
      {"version: 1\nsuites: recommended@1\n",
       "suites: invalid type: string \"recommended@1\", expected a sequence at line 2 column 9"},
      {"version: \"1\"\n", "version: invalid type: string \"1\", expected u32 at line 1 column 10"},
      {"version: -1\n", "version: invalid type: integer `-1`, expected u32 at line 1 column 10"},
      {"version: 4294967296\n",
       "version: invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
      {"version: 99999999999999999999\n",
       "version: invalid value: integer `99999999999999999999`, expected u32 at line 1 column 10"},
      {"version: 1.5\n",
       "version: invalid type: floating point `1.5`, expected u32 at line 1 column 10"},
      {"version: 1e3\n",
       "version: invalid type: floating point `1000.0`, expected u32 at line 1 column 10"},
      {"version: -.inf\n",
       "version: invalid type: floating point `-inf`, expected u32 at line 1 column 10"},
      {"version: true\n",
       "version: invalid type: boolean `true`, expected u32 at line 1 column 10"},
      {"version: ~\n", "version: invalid type: unit value, expected u32 at line 1 column 10"},
      {"version:\n", "version: invalid type: unit value, expected u32 at line 1 column 9"},
      {"version: [1]\n", "version: invalid type: sequence, expected u32 at line 1 column 10"},
      {"version: {a: 1}\n", "version: invalid type: map, expected u32 at line 1 column 10"},
      {"version: \"a\\\"b\\\\c\\td\\u0001\"\n",
       "version: invalid type: string \"a\\\"b\\\\c\\td\\u{1}\", expected u32 at line 1 column 10"},
      {"version: 1\nreinject-after-prompts: yes\n",
       "reinject-after-prompts: invalid type: string \"yes\", expected u32 at line 2 column 25"},
      {"version: 1\nkeyword-forms: inflect\n",
       "keyword-forms: unknown variant `inflect`, expected `exact` or `inflected` at line 2 "
       "column 16"},
      {"version: 1\nkeyword-forms: Exact\n",
       "keyword-forms: unknown variant `Exact`, expected `exact` or `inflected` at line 2 "
       "column 16"},
      {"version: 1\nkeyword-forms: true\n", "keyword-forms: unknown variant `true`, expected "
                                            "`exact` or `inflected` at line 2 column 16"},
      {"version: 1\nkeyword-forms:\n",
       "keyword-forms: invalid type: unit value, expected `exact` or `inflected` at line 2 "
       "column 15"},
      {"version: 1\nkeyword-forms: [exact]\n",
       "keyword-forms: invalid type: sequence, expected `exact` or `inflected` at line 2 "
       "column 16"},
      {"version: 1\nsession-index: yes\n",
       "session-index: invalid type: string \"yes\", expected a boolean at line 2 column 16"},
      {"version: 1\nsession-index:\n",
       "session-index: invalid type: unit value, expected a boolean at line 2 column 15"},
      {"version: 1\nsession-index: true\nsession-index: true\n", "duplicate field `session-index`"},
      {"version: 1\nsuites: ~\n",
       "suites: invalid type: unit value, expected a sequence at line 2 column 9"},
      {"version: 1\nsuites: [a, [b]]\n",
       "suites[1]: invalid type: sequence, expected a string at line 2 column 13"},
      {"version: 1\nstandards:\n  - {a: b}\n",
       "standards[0]: invalid type: map, expected a string at line 3 column 5"},
      {"version: 1\nadapters: {codex: yes}\n",
       "adapters.codex: invalid type: string \"yes\", expected a boolean at line 2 column 19"},
      {"version: 1\nadapters: {codex: 1}\n",
       "adapters.codex: invalid type: integer `1`, expected a boolean at line 2 column 19"},
      {"version: 1\nadapters: [codex]\n",
       "adapters: invalid type: sequence, expected a map at line 2 column 11"},
      {"version: 1\n? [a]\n: 1\n",
       "invalid type: sequence, expected field identifier at line 2 column 3"},
      {"- version\n", "invalid type: sequence, expected struct Config"},
      {"---\nhello\n", "invalid type: string \"hello\", expected struct Config at line 2 column 1"},
      {"version: 1\n---\nversion: 2\n",
       "deserializing from YAML containing more than one document is not supported"},
      {"version: 1: 2\n", "mapping values are not allowed in this context at line 1 column 11"},
      {"version: [1\n", "did not find expected ',' or ']' at line 2 column 1, while parsing a "
                        "flow sequence at line 1 column 10"},
      {"version: 1\nsuites: *pins\n", "unknown anchor at line 2 column 9"},
  };
  for (const auto& c : cases) {
    auto config = parse_config(c.text);
    // ASSERT stops this test on an unexpected success, since reading error() from a successful
    // result would be invalid.
    ASSERT_FALSE(config) << c.text;
    EXPECT_EQ(config.error().message, c.message) << c.text;
  }
}

// The place is reported separately from the message and need not match it. The duplicate key and
// "{}" carry a place although their messages name none, while an empty text has no place at all.
TEST(ParseConfig, error_place_is_where_the_reader_found_the_problem) {
  const struct {
    std::string_view text;
    std::optional<std::pair<std::size_t, std::size_t>> place;
  } cases[] = {
      {"", std::nullopt},
      {"{}", std::pair{1u, 1u}},
      {"# c\nsuites: []\n", std::pair{2u, 1u}},
      // The message names no place here; the diagnostic points at the repeated key.
      {"version: 1\nversion: 2\n", std::pair{2u, 1u}},
      {"version: 1\nsuites: [a, [b]]\n", std::pair{2u, 13u}},
      {"version: 1\n---\nversion: 2\n", std::pair{3u, 1u}},
      {"version: [1\n", std::pair{2u, 1u}},
  };
  for (const auto& c : cases) {
    auto config = parse_config(c.text);
    ASSERT_FALSE(config) << c.text;
    const auto& place = config.error().place;
    // Presence is compared first, so *c.place is only read when both sides hold a place.
    ASSERT_EQ(place.has_value(), c.place.has_value()) << c.text;
    if (place) {
      EXPECT_EQ(std::pair(place->line, place->column), *c.place) << c.text;
    }
  }
}

} // namespace
} // namespace quillstead
