/*
 * End-to-end tests of the `context` command, each run in a temporary repository whose standards
 * are written by the test. context_in turns options into a `context` invocation, and context_ids
 * checks that it succeeded and returns the selected ids in output order, so most tests compare
 * only id lists. The Context fixture's repository has no suites, so only the test's own documents
 * can be selected. ContextBuiltIn covers the standards that come with a suite or with no
 * configuration, and ContextDocumentForm checks which document layouts load by the rule text they
 * produce.
 */
#include "e2e_support.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using quillstead::e2e::run_in;
using quillstead::e2e::RunResult;
using quillstead::e2e::standard_text;
using quillstead::e2e::TempDir;

namespace {

namespace fs = std::filesystem;

// Prepends the subcommand so callers pass only its options; the run happens inside dir.
RunResult context_in(const TempDir& dir, const std::vector<std::string>& options) {
  std::vector<std::string> args{"context"};
  args.insert(args.end(), options.begin(), options.end());
  return run_in(dir, args);
}

// The ids of a successful context answer, in output order.
std::vector<std::string> context_ids(const TempDir& dir, const std::vector<std::string>& options) {
  const RunResult result = context_in(dir, options);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out.back(), '\n');
  // Parsing with no callback and exceptions off turns invalid output into a discarded value, which
  // fails is_array, so bad output is reported through ADD_FAILURE with the text and an empty list
  // comes back instead of a thrown exception.
  const nlohmann::json answer = nlohmann::json::parse(result.out, nullptr, false);
  std::vector<std::string> ids;
  if (!answer.is_array()) {
    ADD_FAILURE() << result.out;
    return ids;
  }
  for (const auto& standard : answer) {
    ids.push_back(standard.at("id").get<std::string>());
  }
  return ids;
}

// The must-read built-ins in the order the answer lists them. built_ins_then appends more ids
// after them, matching a suite's standards being listed before the repository's own.
const std::vector<std::string> k_must_read_built_ins = {
    "secrets-and-security", "simplify-before-done", "verify-through-real-path",
    "leave-code-cleaner-than-you-found-it", "concise-communication"};

std::vector<std::string> built_ins_then(std::vector<std::string> more) {
  std::vector<std::string> ids = k_must_read_built_ins;
  ids.insert(ids.end(), more.begin(), more.end());
  return ids;
}

// A repository without suites, so every byte of the answer is its own.
class Context : public ::testing::Test {
protected:
  // A version-only configuration, so every standard in an answer comes from a file this test
  // wrote.
  Context() { m_repo.write("quillstead.yaml", "version: 1\n"); }

  // The answer reports each repository standard by its absolute path under docs/quillstead.
  std::string path_of(const std::string& relative) const {
    return (m_repo.path() / "docs/quillstead" / relative).string();
  }

  TempDir m_repo;
};

// Only a and c are must-read, so b is not selected, yet a still names it. The expected text shows
// a's relates-to as [c, b], although the document lists [b, c]. Quote, backslash, tab and newline
// are escaped, the em dash and é pass through as raw UTF-8, and no spaces separate tokens.
TEST_F(Context, json_is_compact_escaped_and_keeps_non_ascii_raw) {
  m_repo.write("docs/quillstead/a.md",
               standard_text("a", "must-read: true\nrelates-to: [b, c]\n",
                             "Say \"hi\" \\ now \xE2\x80\x94 caf\xC3\xA9\tend\nnext line"));
  m_repo.write("docs/quillstead/b.md", standard_text("b"));
  m_repo.write("docs/quillstead/c.md", standard_text("c", "must-read: true\n"));
  const RunResult result = context_in(m_repo, {});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(
      result.out,
      "[{\"id\":\"a\",\"path\":\"" + path_of("a.md") +
          "\",\"rule\":\"Say \\\"hi\\\" \\\\ now \xE2\x80\x94 caf\xC3\xA9\\tend\\nnext line\","
          "\"relates-to\":[\"c\",\"b\"]},"
          "{\"id\":\"c\",\"path\":\"" +
          path_of("c.md") + "\",\"rule\":\"Rule of c.\",\"relates-to\":[]}]\n");
}

// a can only be selected by its keyword, and none of the three option sets carries it. Each gives
// exactly "[]" and a newline on stdout, with nothing on stderr.
TEST_F(Context, nothing_selected_prints_an_empty_array) {
  m_repo.write("docs/quillstead/a.md", standard_text("a", "keywords: [deploy]\n"));
  for (const auto& options : std::vector<std::vector<std::string>>{
           {}, {"--prompt", "nothing here"}, {"--paths", "src/main.rs"}}) {
    const RunResult result = context_in(m_repo, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "[]\n");
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(Context, paths_of_every_occurrence_and_the_prompt_all_select) {
  m_repo.write("docs/quillstead/1.md", standard_text("one", "paths: [one/*]\n"));
  m_repo.write("docs/quillstead/2.md", standard_text("two", "paths: [two/*]\n"));
  m_repo.write("docs/quillstead/3.md", standard_text("three", "paths: [three/*]\n"));
  m_repo.write("docs/quillstead/4.md", standard_text("four", "keywords: [deploy]\n"));
  m_repo.write("docs/quillstead/5.md", standard_text("five", "paths: ['**']\nkeywords: [x]\n"));
  const std::vector<std::string> all = {"one", "two", "three", "four", "five"};
  EXPECT_EQ(context_ids(m_repo, {"--paths", "one/a", "two/b", "--prompt", "Deploy it", "--paths",
                                 "three/c"}),
            all);
  EXPECT_EQ(
      context_ids(m_repo, {"--paths=three/c", "--prompt=deploy", "--paths", "two/b", "one/a"}),
      all);
  EXPECT_EQ(context_ids(m_repo, {"--paths", "three/x"}),
            (std::vector<std::string>{"three", "five"}));
  EXPECT_EQ(context_ids(m_repo, {"--paths", ""}), (std::vector<std::string>{"five"}));
}

// The keyword "" is matched by "a" but not by an empty prompt or by " ... ". So it needs a word
// character, even though an empty --prompt= is still accepted as a prompt.
TEST_F(Context, empty_prompt_is_a_prompt_and_an_empty_keyword_needs_a_word) {
  m_repo.write("docs/quillstead/e.md", standard_text("e", "keywords: [\"\"]\n"));
  EXPECT_EQ(context_ids(m_repo, {"--prompt", "a"}), (std::vector<std::string>{"e"}));
  EXPECT_EQ(context_ids(m_repo, {"--prompt=", "--paths", "x"}), (std::vector<std::string>{}));
  EXPECT_EQ(context_ids(m_repo, {"--prompt", " ... "}), (std::vector<std::string>{}));
}

// "api-key" and a doubled space do not match "api key". Underscore counts as part of a word, so
// "test_case" does not match "test", and neither does "testing". Case and a trailing full stop do
// not matter.
TEST_F(Context, keywords_match_whole_words_regardless_of_case) {
  m_repo.write("docs/quillstead/a.md", standard_text("key", "keywords: [api key]\n"));
  m_repo.write("docs/quillstead/b.md", standard_text("test", "keywords: [test]\n"));
  m_repo.write("docs/quillstead/c.md", standard_text("call", "keywords: [\"f(x)\"]\n"));
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"Where is the API Key stored?", {"key"}},
      {"api-key", {}},
      {"apikey and api  key", {}},
      {"testing test_case", {}},
      {"run THE TEST.", {"test"}},
      // Literal brackets; a keyword ending in one needs a word character after it.
      {"call f(x)y", {"call"}},
      {"call f(x) now", {}},
      {"call fxx", {}},
      {"", {}}};
  for (const auto& [prompt, ids] : cases) {
    EXPECT_EQ(context_ids(m_repo, {"--prompt", prompt}), ids) << prompt;
  }
}

// old would be selected three ways, by must-read, keyword and path glob, but being superseded
// removes it. Yet new's relates-to still lists it.
TEST_F(Context, superseded_standard_is_never_selected_but_still_named) {
  m_repo.write("docs/quillstead/new.md",
               standard_text("new", "must-read: true\nsupersedes: [old]\nrelates-to: [old]\n"));
  m_repo.write("docs/quillstead/old.md",
               standard_text("old", "must-read: true\nkeywords: [old]\npaths: ['**']\n"));
  const RunResult result = context_in(m_repo, {"--prompt", "old", "--paths", "old.txt"});
  EXPECT_EQ(result.out, "[{\"id\":\"new\",\"path\":\"" + path_of("new.md") +
                            "\",\"rule\":\"Rule of new.\",\"relates-to\":[\"old\"]}]\n");
}

// Each reason kind, and the order in which they are tried: must-read, then the
// keywords in the document's order, then each path in turn against the globs
// in the document's order.
TEST_F(Context, explain_gives_the_first_reason_in_the_order_resolve_tries_them) {
  m_repo.write("docs/quillstead/1.md",
               standard_text("must", "must-read: true\nkeywords: [deploy]\npaths: ['**']\n"));
  m_repo.write("docs/quillstead/2.md",
               standard_text("word", "keywords: [rollout, deploy]\npaths: ['**']\n"));
  m_repo.write("docs/quillstead/3.md", standard_text("glob", "paths: ['src/*.ts', 'src/**']\n"));
  m_repo.write("docs/quillstead/4.md", standard_text("turn", "paths: ['*.md', 'src/**']\n"));
  m_repo.write("docs/quillstead/5.md", standard_text("none", "keywords: [nothing]\n"));
  m_repo.write("docs/quillstead/6.md", standard_text("gone", "must-read: true\n"));
  m_repo.write("docs/quillstead/7.md", standard_text("next", "supersedes: [gone]\n"));
  const std::vector<std::string> options = {"--prompt", "Deploy, then the rollout", "--paths",
                                            "src/app.ts", "README.md"};
  std::vector<std::string> explain_options = options;
  explain_options.push_back("--explain");

  const RunResult explained = context_in(m_repo, explain_options);
  EXPECT_EQ(explained.status, 0);
  EXPECT_EQ(explained.err, "");

  struct Expected {
    std::string id, file, reason;
  };
  const std::vector<Expected> selected = {{"must", "1.md", "must-read"},
                                          {"word", "2.md", "keyword `rollout`"},
                                          {"glob", "3.md", "path `src/*.ts` matched `src/app.ts`"},
                                          {"turn", "4.md", "path `src/**` matched `src/app.ts`"}};
  // The same objects are built twice, with and without the reason field. The first one opens the
  // array with "[" instead of a comma.
  std::string expected;
  std::string expected_plain;
  for (const Expected& standard : selected) {
    const std::string object = "{\"id\":\"" + standard.id + "\",\"path\":\"" +
                               path_of(standard.file) + "\",\"rule\":\"Rule of " + standard.id +
                               ".\",\"relates-to\":[]";
    const char* comma = expected.empty() ? "[" : ",";
    expected += comma + object + ",\"reason\":\"" + standard.reason + "\"}";
    expected_plain += comma + object + "}";
  }
  EXPECT_EQ(explained.out, expected + "]\n");
  // Without the option, not a byte of the answer changes.
  EXPECT_EQ(context_in(m_repo, options).out, expected_plain + "]\n");
}

// In exact mode, "Tests" and "policies" match nothing, and only the bare "a test" selects tests,
// as `test`. In inflected mode, tests reports its first keyword, `unit test`, in the form the
// prompt used, and other stays unselected because nothing in the prompt matches `contest`.
TEST_F(Context, inflected_keyword_forms_select_and_explain_name_the_form) {
  m_repo.write("docs/quillstead/1.md", standard_text("tests", "keywords: [unit test, test]\n"));
  m_repo.write("docs/quillstead/2.md", standard_text("policy", "keywords: [policy]\n"));
  m_repo.write("docs/quillstead/3.md", standard_text("other", "keywords: [contest]\n"));
  const std::vector<std::string> options = {"--explain", "--prompt",
                                            "Two Unit Tests for the policies; a test"};
  EXPECT_EQ(context_ids(m_repo, options), std::vector<std::string>{"tests"}); // `test` as written

  m_repo.write("quillstead.yaml", "version: 1\nkeyword-forms: inflected\n");
  // Throwing parse: output that is not valid JSON fails the test at this line.
  const nlohmann::json answer = nlohmann::json::parse(context_in(m_repo, options).out);
  std::vector<std::string> reasons;
  for (const auto& standard : answer) {
    reasons.push_back(standard.at("id").get<std::string>() + ": " +
                      standard.at("reason").get<std::string>());
  }
  EXPECT_EQ(reasons, (std::vector<std::string>{"tests: keyword `unit test` (as `Unit Tests`)",
                                               "policy: keyword `policy` (as `policies`)"}));

  // A misspelled mode is refused with status 1, nothing on stdout, and a message giving the
  // allowed values and the position in the configuration.
  m_repo.write("quillstead.yaml", "version: 1\nkeyword-forms: inflect\n");
  const RunResult refused = context_in(m_repo, options);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("invalid quillstead configuration: keyword-forms: unknown variant "
                             "`inflect`, expected `exact` or `inflected` at line 2 column 16"),
            std::string::npos)
      << refused.err;
}

TEST_F(Context, explain_escapes_what_it_quotes_and_keeps_an_empty_answer) {
  // A glob containing double quotes. In the reason, both the glob and the matched path come back
  // JSON-escaped.
  m_repo.write("docs/quillstead/a.md", standard_text("a", "paths: [\"say \\\"hi\\\"/*\"]\n"));
  const RunResult result = context_in(m_repo, {"--explain", "--paths", "say \"hi\"/x"});
  EXPECT_EQ(result.out,
            "[{\"id\":\"a\",\"path\":\"" + path_of("a.md") +
                "\",\"rule\":\"Rule of a.\",\"relates-to\":[],"
                "\"reason\":\"path `say \\\"hi\\\"/*` matched `say \\\"hi\\\"/x`\"}]\n");
  // --explain with nothing selected still prints a bare empty array.
  EXPECT_EQ(context_in(m_repo, {"--explain", "--prompt", "nothing"}).out, "[]\n");
}

// In the walk, a comes first and the contents of directory b come before b.md. A `standards` list
// sets the order by pattern, so later/z.md comes before a. With suites enabled and no `standards`
// key, the built-ins come first, then the docs/quillstead walk.
TEST_F(Context, node_order_follows_the_walk_then_the_pattern_order) {
  const std::string must_read = "must-read: true\n";
  m_repo.write("docs/quillstead/b.md", standard_text("b", must_read));
  m_repo.write("docs/quillstead/b/c.md", standard_text("b-c", must_read));
  m_repo.write("docs/quillstead/a.md", standard_text("a", must_read));
  EXPECT_EQ(context_ids(m_repo, {}), (std::vector<std::string>{"a", "b-c", "b"}));

  m_repo.write("quillstead.yaml", "version: 1\nstandards: [later/*.md, docs/quillstead/a.md]\n");
  m_repo.write("later/z.md", standard_text("z", must_read));
  EXPECT_EQ(context_ids(m_repo, {}), (std::vector<std::string>{"z", "a"}));

  m_repo.write("quillstead.yaml", "version: 1\nsuites: [recommended@1]\n");
  EXPECT_EQ(context_ids(m_repo, {}), built_ins_then({"a", "b-c", "b"}));
}

// With no configuration at all, the answer holds exactly the must-read built-ins, with paths
// relative to "standards/". The run writes nothing into the directory.
TEST(ContextBuiltIn, bare_directory_gives_the_must_read_built_ins) {
  TempDir dir;
  const RunResult result = context_in(dir, {});
  const nlohmann::json answer = nlohmann::json::parse(result.out, nullptr, false);
  ASSERT_TRUE(answer.is_array()) << result.out;
  ASSERT_EQ(answer.size(), k_must_read_built_ins.size());
  for (std::size_t i = 0; i < answer.size(); ++i) {
    const std::string& id = k_must_read_built_ins[i];
    EXPECT_EQ(answer[i].at("id"), id);
    EXPECT_EQ(answer[i].at("path"), "standards/" + id + ".md");
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// A pin names exact content: recommended@1's answers stay as they were.
TEST(ContextBuiltIn, recommended_1_keeps_its_relations) {
  // Indices 0 to 2 are secrets-and-security, simplify-before-done and verify-through-real-path,
  // per k_must_read_built_ins.
  TempDir dir;
  dir.write("quillstead.yaml", "version: 1\nsuites: [recommended@1]\n");
  const nlohmann::json answer = nlohmann::json::parse(context_in(dir, {}).out, nullptr, false);
  ASSERT_TRUE(answer.is_array() && answer.size() == k_must_read_built_ins.size());
  EXPECT_EQ(answer[0].at("relates-to"), nlohmann::json::parse("[\"configuration-boundaries\"]"));
  EXPECT_EQ(answer[1].at("relates-to"),
            nlohmann::json::parse("[\"design-for-extension\",\"small-focused-units\"]"));
  EXPECT_EQ(answer[2].at("relates-to"), nlohmann::json::array());
}

// Standards selected by the prompt fall in among the must-read ones in catalog order, not after
// them. The repository's own "mine", matched through "Rename", comes after every built-in.
TEST(ContextBuiltIn, prompt_adds_matching_standards_in_catalog_order) {
  TempDir dir;
  dir.write("quillstead.yaml", "version: 1\nsuites: [recommended@1]\n");
  dir.write("docs/quillstead/mine.md", standard_text("mine", "keywords: [rename]\n"));
  EXPECT_EQ(context_ids(dir, {"--prompt", "Rename this variable and add a unit test"}),
            (std::vector<std::string>{"naming", "secrets-and-security", "testing",
                                      "simplify-before-done", "verify-through-real-path",
                                      "test-pyramid-shape", "leave-code-cleaner-than-you-found-it",
                                      "concise-communication", "mine"}));
  // A must-read standard whose keyword also matches appears once.
  EXPECT_EQ(context_ids(dir, {"--prompt", "where is the API key"}), k_must_read_built_ins);
  // No built-in standard has path globs.
  EXPECT_EQ(context_ids(dir, {"--paths", "web/ui/App.tsx"}), k_must_read_built_ins);
}

// Document forms that load, checked through the rule text they give.
struct FormCase {
  // Becomes the generated test's name suffix, so it has to be a valid test name.
  const char* name;
  std::string text;
  std::string rule;
};

// Keeps test names readable in CTest's listing.
void PrintTo(const FormCase& c, std::ostream* os) {
  *os << c.name;
}

class ContextDocumentForm : public ::testing::TestWithParam<FormCase> {};

// The one standard is must-read, so it is the answer's only element whenever the document loads.
TEST_P(ContextDocumentForm, loads_with_the_expected_rule) {
  TempDir dir;
  dir.write("quillstead.yaml", "version: 1\n");
  dir.write("docs/quillstead/a.md", GetParam().text);
  const RunResult result = context_in(dir, {});
  ASSERT_EQ(result.status, 0) << result.err;
  const nlohmann::json answer = nlohmann::json::parse(result.out, nullptr, false);
  ASSERT_TRUE(answer.is_array() && answer.size() == 1) << result.out;
  EXPECT_EQ(answer[0].at("rule"), GetParam().rule);
}

// Front matter with must-read set, so the standard is selected with no options and only its body
// varies.
const std::string k_open = "---\nid: a\ntitle: T\nmust-read: true\n---\n";

// CRLF line endings become LF, and blanks after the opening delimiter are allowed. A later "---"
// is body text, not a delimiter. The Rule section is found after Why or at level three. "## Rules"
// leaves its extra "s" as the rule's first line. A sub-heading stays inside the section, and the
// underscore key does not override must-read.
INSTANTIATE_TEST_SUITE_P(
    Forms, ContextDocumentForm,
    ::testing::Values(
        FormCase{"delimiter_with_trailing_blanks_and_crlf",
                 "---  \r\nid: a\r\ntitle: T\r\nmust-read: true\r\n---\r\n\r\n## Rule\r\n\r\n"
                 "One\r\n\r\nTwo\r\n",
                 "One\n\nTwo"},
        FormCase{"horizontal_rule_stays_in_the_body",
                 k_open + "## Rule\nabove\n---\nbelow\n## Why\nw\n", "above\n---\nbelow"},
        FormCase{"why_before_rule_and_no_how_to_apply", k_open + "## Why\nw\n\n## Rule\nr\n", "r"},
        FormCase{"third_level_heading_holds_the_marker", k_open + "### Rule\nr\n", "r"},
        FormCase{"heading_rules_keeps_the_s", k_open + "## Rules\nr\n", "s\nr"},
        FormCase{"sub_heading_stays_in_the_section",
                 k_open + "## Rule\nr\n### Detail\nd\n## Why\nw\n", "r\n### Detail\nd"},
        FormCase{"underscore_key_is_ignored",
                 "---\nid: a\ntitle: T\nmust-read: true\nmust_read: false\n---\n## Rule\nr\n",
                 "r"}),
    [](const ::testing::TestParamInfo<FormCase>& param_info) {
      // Names each instance after its case, e.g.
      // Forms/ContextDocumentForm.loads_with_the_expected_rule/underscore_key_is_ignored.
      return std::string(param_info.param.name);
    });

} // namespace
