/*
 * Tests keyword and path matching. keyword_matches and first_keyword_match look for keywords in a
 * prompt as whole words, ignoring case, and can also accept plural, past and -ing forms.
 * path_matches checks whole paths against globs. compiled_keyword_regex and compiled_glob compile
 * and cache keywords and globs, return null for text that does not compile, and the lists skip
 * such entries. KeywordPrompt wraps a prompt with its KeywordForms and offers may_contain, a cheap
 * check. The last tests compare it with the compiled engine on fixed and generated inputs.
 */
#include "selectors.hpp"

#include <cctype>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

using quillstead::compiled_glob;
using quillstead::compiled_keyword_regex;
using quillstead::first_keyword_match;
using quillstead::keyword_matches;
using quillstead::KeywordForms;
using quillstead::KeywordPrompt;
using quillstead::path_matches;
using quillstead::shared_stem;
using quillstead::TextList;
using quillstead::word_forms;
using quillstead::WordForms;

namespace {

// One row: a keyword, a prompt, and whether the keyword is expected to be found in that prompt.
struct KeywordCase {
  const char* keyword;
  const char* prompt;
  bool matches;
};

} // namespace

TEST(KeywordMatches, empty_keyword_list_never_matches) {
  EXPECT_FALSE(keyword_matches("", {}));
  EXPECT_FALSE(keyword_matches("anything at all", {}));
}

TEST(KeywordMatches, keywords_match_whole_words_and_phrases_ignoring_case) {
  // Each row passes plain text, which gives the exact forms. A space in a keyword stands for
  // exactly one space. Underscores and digits count as word characters, so test_case and test1 do
  // not contain test.
  const KeywordCase cases[] = {
      {"test", "run the test.", true},
      {"test", "TEST", true},
      {"test", "testing", false},
      {"test", "a test_case here", false},
      {"test", "retest", false},
      {"test", "test1", false},
      {"api key", "Where is the API Key stored?", true},
      {"api key", "api-key", false},
      {"api key", "apikey", false},
      {"api key", "api  key", false},
      {"api key", "api\nkey", false},
      {"api key", "api\tkey", false},
      // Regular-expression characters are literal.
      {"a.b", "a.b", true},
      {"a.b", "axb", false},
      {"foo(bar", "call foo(bar now", true},
      {"x[1]y", "see x[1]y", true},
      {"a|b", "a", false},
      {"x#$&()*+-.?[\\]^{|}~y", "x#$&()*+-.?[\\]^{|}~y", true},
      {"x#$&()*+-.?[\\]^{|}~y", "x#$&()*+-.?[\\]^{|}y", false},
      // A non-word end needs a word character on its far side.
      {"c++", "use c++17", true},
      {"c++", "use c++ here", false},
      {"c++", "c++", false},
      {".net", "asp.net", true},
      {".net", "use .net", false},
      // The empty keyword is two boundaries: any word character will do.
      {"", "?? x ??", true},
      {"", "", false},
      {"", "?! ...", false},
  };
  for (const KeywordCase& c : cases) {
    EXPECT_EQ(keyword_matches(c.prompt, {c.keyword}), c.matches)
        << "keyword '" << c.keyword << "' prompt '" << c.prompt << "'";
  }
}

TEST(KeywordMatches, case_folding_and_word_boundaries_are_unicode) {
  // A row expecting true shows that the character after the word ends it. A row expecting false
  // shows that the character joins the word.
  const KeywordCase cases[] = {
      {"\u00e9cole", "\u00c9COLE", true},
      {"\u00e4rger", "kein \u00c4RGER!", true},
      {"\u043a\u043e\u0434", "\u041a\u041e\u0414 \u0442\u0443\u0442", true},
      {"test", "test\u00e9", false},      // letter
      {"cafe", "cafe\u0301", false},      // combining mark
      {"test", "test\u203fcase", false},  // connector punctuation
      {"test", "test\u0663", false},      // Arabic-Indic decimal digit
      {"test", "test\u00b2", true},       // superscript two is no decimal digit
      {"test", "test\u216b", true},       // Roman numeral is a letter number
      {"test", "\u00a0test\u3000", true}, // non-breaking and ideographic spaces
  };
  for (const KeywordCase& c : cases) {
    EXPECT_EQ(keyword_matches(c.prompt, {c.keyword}), c.matches)
        << "keyword '" << c.keyword << "' prompt '" << c.prompt << "'";
  }
}

TEST(KeywordMatches, scans_the_list_until_some_keyword_matches) {
  // A keyword that cannot compile is passed over wherever it stands in the list and never counts
  // as a match.
  EXPECT_TRUE(keyword_matches("fix the parser", {"lexer", "parser", "\xff"}));
  EXPECT_TRUE(keyword_matches("fix the parser", {"\xff", "parser"}));
  EXPECT_FALSE(keyword_matches("fix the parser", {"lexer", "\xff"}));
}

TEST(KeywordMatches, prompts_that_are_not_utf8_do_not_break_the_search) {
  // Invalid bytes around a word act as separators, but an invalid byte inside a word splits it, so
  // no whole test is found.
  EXPECT_TRUE(keyword_matches("\xff the test \xfe", {"test"}));
  EXPECT_FALSE(keyword_matches("\xff\xfe\xc3", {"test"}));
  EXPECT_FALSE(keyword_matches("te\xffst", {"test"}));
}

// Under `inflected` the last word also matches its plural, past and -ing forms;
// the case marks what `exact` gives for the same prompt where it differs.
struct FormCase {
  const char* keyword;
  const char* prompt;
  bool inflected;
  bool exact;
};

TEST(KeywordMatches, inflected_forms_add_the_forms_of_the_last_word_only) {
  // Each row is checked twice: under inflected through a KeywordPrompt, and under exact through
  // plain text. The rows set out the spelling rules. A y after a consonant becomes ie before -s
  // and -ed but stays before -ing. A single final e drops before -ing and -ed, as in making and
  // maked, while agree keeps both in agreeing. fixes, patches, pushes, classes and repoes take
  // -es, and repo also takes -s.
  const FormCase cases[] = {
      {"test", "the test", true, true},
      {"test", "two tests", true, false},
      {"test", "TESTING it", true, false},
      {"test", "I tested it.", true, false},
      {"refactor", "refactored the loader", true, false},
      {"refactor", "refactors", true, false},
      {"env var", "read the env vars", true, false},
      {"env var", "env-vars", false, false}, // spacing stays exact
      {"env var", "envs var", false, false}, // the first word stays exact
      {"env var", "env  vars", false, false},
      {"policy", "three policies", true, false},
      {"policy", "policied", true, false},
      {"policy", "policys", false, false},
      {"copy", "I copied it, copying more", true, false},
      {"deploy", "deploys and deployed", true, false}, // a y after a vowel takes -s
      {"make", "making it", true, false},
      {"make", "makes", true, false},
      {"make", "maked", true, false},
      {"make", "makeing", false, false},
      {"use", "used", true, false},
      {"agree", "agreeing", true, false}, // a double e keeps its e
      {"agree", "agring", false, false},
      {"fix", "two fixes", true, false},
      {"patch", "patches", true, false},
      {"push", "pushes", true, false},
      {"repo", "repos and repoes", true, false},
      {"class", "classes", true, false},
      {"error", "Errors", true, false},
      // Forms are whole words: no longer words, no words around the keyword.
      {"test", "testament", false, false},
      {"test", "contest", false, false},
      {"test", "retesting", false, false},
      {"test", "tests_case", false, false},
      {"test", "testers", false, false},
      {"test", "testings", false, false},
      {"make", "maker", false, false},
      // Only a keyword that ends in an ASCII letter has other forms.
      {"python3", "python3s", false, false},
      {"c++", "c++s", true, true}, // a word follows a symbol, as under exact
      {"c++", "c++ed code", true, true},
      {"caf\u00e9", "caf\u00e9s", false, false},
      {"api-", "api-s", true, true},
  };
  for (const FormCase& c : cases) {
    EXPECT_EQ(keyword_matches(KeywordPrompt(c.prompt, KeywordForms::inflected), {c.keyword}),
              c.inflected)
        << "inflected: keyword '" << c.keyword << "' prompt '" << c.prompt << "'";
    EXPECT_EQ(keyword_matches(c.prompt, {c.keyword}), c.exact)
        << "exact: keyword '" << c.keyword << "' prompt '" << c.prompt << "'";
  }
}

TEST(FirstKeywordMatch, names_the_form_the_prompt_used) {
  // Under inflected, the first occurrence in the prompt is TESTED, so that form is reported as
  // written rather than the later tests or test.
  const KeywordPrompt inflected("We TESTED the tests, then a test", KeywordForms::inflected);
  const TextList keywords = {"lint", "test"};
  const auto match = first_keyword_match(inflected, keywords);
  ASSERT_TRUE(match);
  // The match points at the list's own element, here the second keyword, not at a copy.
  EXPECT_EQ(match->keyword, &*(keywords.begin() + 1));
  EXPECT_EQ(match->as_form, "TESTED"); // the first occurrence, as written

  const auto own = first_keyword_match(KeywordPrompt("a Test", KeywordForms::inflected), keywords);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->as_form, std::nullopt); // a change of case is no other form
  // Under exact, the plain test is what matches, so no other form is named, even though tests also
  // appears.
  const auto exact = first_keyword_match(KeywordPrompt("a test and tests"), keywords);
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->as_form, std::nullopt);
  // A KeywordPrompt built from text alone does not accept tests for test, just as under exact.
  EXPECT_FALSE(first_keyword_match(KeywordPrompt("tests"), keywords));
}

TEST(WordForms, share_a_stem_that_the_quick_check_can_look_for) {
  // For every keyword, including the empty one and one-letter words, the stem and own ending join
  // back to the keyword. shared_stem gives the same stem on its own.
  for (const char* keyword : {"test", "policy", "make", "agree", "fix", "c++", "", "e", "y"}) {
    const WordForms forms = word_forms(keyword);
    EXPECT_EQ(std::string(forms.stem) + std::string(forms.own_ending), keyword);
    EXPECT_EQ(shared_stem(keyword), forms.stem) << keyword;
  }
  // Case is kept. Policy loses its y after a consonant, while play keeps it after a vowel.
  EXPECT_EQ(shared_stem("Policy"), "Polic");
  EXPECT_EQ(shared_stem("play"), "play");
}

TEST(CompiledKeywordRegex, compiles_each_keyword_once) {
  // The keyword text is the cache key: the same text returns the same compiled object.
  const auto first = compiled_keyword_regex("cache once keyword");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(compiled_keyword_regex("cache once keyword"), first);
  EXPECT_NE(compiled_keyword_regex("Cache once keyword"), first); // keys are exact text
  // The compiled keyword still matches regardless of case.
  EXPECT_TRUE(first->search("a CACHE ONCE KEYWORD b"));
  // Text that does not compile gives null, and asking again gives null again.
  EXPECT_EQ(compiled_keyword_regex("\xc3("), nullptr);
  EXPECT_EQ(compiled_keyword_regex("\xc3("), nullptr);
}

TEST(PathMatches, empty_pattern_list_never_matches) {
  EXPECT_FALSE(path_matches("", {}));
  EXPECT_FALSE(path_matches("src/main.rs", {}));
}

TEST(PathMatches, whole_paths_match_glob_patterns) {
  // Patterns must match the whole path. The first expectation shows that * here also spans the
  // slash in a/b.rs.
  EXPECT_TRUE(path_matches("src/a/b.rs", {"src/*.rs"}));
  EXPECT_TRUE(path_matches("./web/App.tsx", {"**/*.tsx"}));
  EXPECT_FALSE(path_matches("App.TSX", {"*.tsx"}));
  EXPECT_TRUE(path_matches("docs/", {"docs/**"}));
  EXPECT_FALSE(path_matches("docs", {"docs/**"}));
  EXPECT_TRUE(path_matches("", {"**"}));
  // A backslash is not a separator, so lib\a.rs is a single name with no lib folder.
  EXPECT_FALSE(path_matches("lib\\a.rs", {"lib/*.rs"}));
}

TEST(PathMatches, invalid_patterns_are_skipped_and_never_match) {
  // ** joined to other characters in one component makes a pattern invalid, and so does an
  // unclosed bracket. Such a pattern matches nothing, not even its own text.
  EXPECT_FALSE(path_matches("a**/b", {"a**/b"}));
  EXPECT_FALSE(path_matches("[abc", {"[abc"}));
  // Invalid entries are skipped, so a later valid pattern still decides the result.
  EXPECT_TRUE(path_matches("src/x.rs", {"a**/b", "[abc", "src/*"}));
  EXPECT_EQ(compiled_glob("[abc"), nullptr);
}

TEST(CompiledGlob, compiles_each_pattern_once) {
  const auto first = compiled_glob("cache/once/**");
  ASSERT_NE(first, nullptr);
  // The same text gives the same compiled pattern on the second call.
  EXPECT_EQ(compiled_glob("cache/once/**"), first);
  EXPECT_TRUE(first->matches("cache/once/x"));
}

TEST(Selectors, caches_serve_several_threads_at_once) {
  // Four threads each run 200 lookups over 50 distinct words, so each word is asked for 16 times
  // across the threads while the caches fill. Every lookup must match, which gives 200 for each
  // thread.
  std::vector<std::thread> threads;
  std::vector<int> matched(4, 0);
  for (int thread = 0; thread < 4; ++thread) {
    threads.emplace_back([thread, &matched] {
      for (int index = 0; index < 200; ++index) {
        const std::string word = "word" + std::to_string(index % 50);
        const std::string prompt = "say " + word + " twice";
        if (keyword_matches(prompt, {word}) && path_matches(word + "/x", {word + "/*"})) {
          // Each thread writes only its own slot, so the counters need no lock.
          ++matched[static_cast<std::size_t>(thread)];
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(matched, (std::vector<int>{200, 200, 200, 200}));
}

// The cheap check that spares most keywords their compilation must never change
// an answer: whatever it lets through is decided by the engine anyway.
TEST(KeywordPrompt, ruling_keywords_out_never_changes_a_match) {
  // The rows target where a cheap check could go wrong: characters outside ASCII that fold to k or
  // s, case in either the keyword or the prompt, a double space inside a phrase, invalid bytes, a
  // symbol at the end, and the empty keyword. Mask fails against MA plus the Kelvin sign because
  // the prompt is one letter short, while mask matches MAS plus it.
  const KeywordCase cases[] = {
      {"kit", "the \u212Ait", true},       // Kelvin sign folds to k
      {"sum", "the \u017Fum of it", true}, // long s folds to s
      {"KIT", "a kit", true},
      {"Mask", "MA\u212A", false},
      {"mask", "MAS\u212A", true},
      {"cafe", "Caf\u00e9 cafe", true},
      {"caf\u00e9", "CAF\u00c9", true},
      {"api key", "the API KEY", true},
      {"api key", "the API  KEY", false},
      {"x", "\xff x \xfe", true},
      {"tea", "\xff TEA", true},
      {"\u212Ait", "kit", true},
      {"c++", "C++17", true},
      {"", "word", true},
      {"absent", "nothing here", false},
  };
  for (const KeywordCase& c : cases) {
    const quillstead::KeywordPrompt prompt(c.prompt);
    // The compiled engine is the reference: its answer must equal both the expected flag and the
    // answer of keyword_matches.
    const auto regex = compiled_keyword_regex(c.keyword);
    ASSERT_NE(regex, nullptr) << c.keyword;
    EXPECT_EQ(regex->search(c.prompt), c.matches) << c.keyword << " in " << c.prompt;
    EXPECT_EQ(keyword_matches(prompt, {c.keyword}), c.matches) << c.keyword << " in " << c.prompt;
    if (c.matches) {
      // may_contain may let through keywords that turn out to be absent, but it must never rule
      // out one that matches, so only matching rows test it.
      EXPECT_TRUE(prompt.may_contain(c.keyword)) << c.keyword << " in " << c.prompt;
    }
  }
}

TEST(KeywordPrompt, agrees_with_the_engine_on_generated_prompts) {
  // The pieces mix letters with case partners outside ASCII, accented letters, separators, a
  // digit, a byte that is not valid UTF-8, and the endings used by inflected forms, so random
  // joins reach the check's hard cases.
  const std::vector<std::string> pieces = {
      "k", "K", "s", "S", "\u212A", "\u017F", "e", "\u00e9", "\u00c9", "a",  "A",
      " ", "-", "_", "+", "1",      "\xff",   "y", "ies",    "ed",     "ing"};
  // A fixed seed gives every run the same 3000 rounds, so a failure can be replayed.
  std::mt19937 random(11);
  const auto text = [&](int length) {
    std::string result;
    for (int i = 0; i < length; ++i) {
      result += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
    }
    return result;
  };
  for (int round = 0; round < 3000; ++round) {
    // Keywords are one to three pieces long and prompts zero to twelve, so empty prompts occur.
    const std::string keyword = text(std::uniform_int_distribution<int>(1, 3)(random));
    const std::string prompt = text(std::uniform_int_distribution<int>(0, 12)(random));
    for (const KeywordForms forms : {KeywordForms::exact, KeywordForms::inflected}) {
      const auto regex = compiled_keyword_regex(keyword, forms);
      // A keyword that does not compile counts as no match, just as the lists treat it.
      const bool engine = regex && regex->search(prompt);
      ASSERT_EQ(keyword_matches(KeywordPrompt(prompt, forms), {keyword}), engine)
          << "keyword '" << keyword << "' prompt '" << prompt << "'";
    }
  }
}

// The check relies on this: apart from K and S, no ASCII character matches a
// character outside ASCII when case is ignored.
TEST(KeywordPrompt, only_k_and_s_have_case_partners_outside_ascii) {
  std::string others;
  // Every code point above ASCII is encoded to UTF-8 by hand. Surrogates from 0xD800 to 0xDFFF are
  // skipped because they have no valid UTF-8 form.
  for (char32_t code = 0x80; code <= 0x10FFFF; ++code) {
    if (code >= 0xD800 && code <= 0xDFFF) {
      continue;
    }
    // Each character stands alone between spaces, so the boundaries hold.
    others += ' ';
    // For 0xE9 this branch gives 0xC0 | (0xE9 >> 6) = 0xC3, and the last line then adds 0x80 |
    // (0xE9 & 0x3F) = 0xA9.
    if (code < 0x800) {
      others += static_cast<char>(0xC0 | (code >> 6));
    } else if (code < 0x10000) {
      others += static_cast<char>(0xE0 | (code >> 12));
      others += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    } else {
      others += static_cast<char>(0xF0 | (code >> 18));
      others += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      others += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    }
    // The low six bits always close the sequence, whatever its length.
    others += static_cast<char>(0x80 | (code & 0x3F));
  }
  // Only printable ASCII from 0x21 to 0x7E is tried, and of that only letters and digits.
  for (char c = 0x21; c < 0x7F; ++c) {
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      continue; // nothing else has a case
    }
    // Each single-character keyword is searched across all the other characters at once. A match
    // means some character outside ASCII folds to it.
    const auto regex = compiled_keyword_regex(std::string(1, c));
    ASSERT_NE(regex, nullptr) << c;
    const bool has_partner = c == 'k' || c == 'K' || c == 's' || c == 'S';
    EXPECT_EQ(regex->search(others), has_partner) << c;
  }
}
