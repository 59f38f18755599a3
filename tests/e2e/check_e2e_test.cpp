/*
 * Runs `check`, and for load failures also `context` and `doctor`, end to end against repositories
 * built in temporary directories. Successful loads must print the standards total and leave the
 * directory tree byte for byte unchanged, which is compared through snapshot_tree before and
 * after. Failure cases pin the first problem only: the command exits 1, prints nothing to stdout
 * and writes `quillstead <command>: <message>` to stderr, and the order of the cases documents
 * which problem wins when several are present. Pattern cases check the syntax-error position
 * against the text formed by joining the root, a slash and the pattern.
 */
#include "e2e_support.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using quillstead::e2e::run_in;
using quillstead::e2e::run_quillstead;
using quillstead::e2e::RunOptions;
using quillstead::e2e::RunResult;
using quillstead::e2e::snapshot_tree;
using quillstead::e2e::standard_text;
using quillstead::e2e::TempDir;

namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

// Pins no suite, so only repository documents count.
const std::string k_no_suites = "version: 1\n";
// The same suite pinned twice, a graph error that the cases below order against other problems.
const std::string k_pinned_twice = "version: 1\nsuites: [recommended@1, recommended@1]\n";

// Parent directories are created as needed, so a path such as `a.md/inner.txt` makes `a.md` a
// directory.
void write_files(const TempDir& dir, const Files& files) {
  for (const auto& [path, content] : files) {
    dir.write(path, content);
  }
}

// ---- successful loads --------------------------------------------------------

struct CountCase {
  const char* name;
  Files files;
  // The total expected in the "N standards, no problems" line.
  int count;
};

// Keeps test names readable in CTest's listing.
void PrintTo(const CountCase& c, std::ostream* os) {
  *os << c.name;
}

class CheckCount : public ::testing::TestWithParam<CountCase> {};

// The snapshots taken before and after show that a successful `check` creates, changes and removes
// nothing.
TEST_P(CheckCount, reports_the_number_of_standards_and_writes_nothing) {
  TempDir dir;
  write_files(dir, GetParam().files);
  const auto before = snapshot_tree(dir.path());
  const RunResult result = run_in(dir, {"check"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "quillstead check: " + std::to_string(GetParam().count) + " standards, no problems\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(snapshot_tree(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Loads, CheckCount,
    ::testing::Values(
        CountCase{"bare_directory_has_the_built_in_suite", {}, 44},
        CountCase{"version_alone_pins_no_suite", {{"quillstead.yaml", k_no_suites}}, 0},
        CountCase{"init_text_with_documents_at_any_depth",
                  {{"quillstead.yaml", "version: 1\nsuites: [recommended@1]\n"},
                   {"docs/quillstead/a.md", standard_text("a")},
                   {"docs/quillstead/sub/deeper/b.md", standard_text("b")},
                   {"docs/quillstead/notes.txt", "not a standard"}},
                  33},
        CountCase{"empty_standards_list_means_the_default_pattern",
                  {{"quillstead.yaml", "version: 1\nstandards: []\n"},
                   {"docs/quillstead/a.md", standard_text("a")}},
                  1},
        CountCase{"own_patterns_replace_the_default",
                  {{"quillstead.yaml", "version: 1\nstandards: [rules/*.md, nowhere/**/*.md]\n"},
                   {"rules/x.md", standard_text("x")},
                   {"docs/quillstead/a.md", "not even a standard"}},
                  1},
        CountCase{"a_document_matched_in_two_ways_counts_once",
                  {{"quillstead.yaml", "version: 1\nstandards: ['**/a/**/b.md']\n"},
                   {"a/a/b.md", standard_text("deep")},
                   {"a/b.md", standard_text("shallow")}},
                  2},
        CountCase{"unknown_keys_are_ignored",
                  {{"quillstead.yaml", "version: 1\nextra: {a: [1, 2]}\n"}},
                  0},
        CountCase{"repository_standard_may_supersede_a_built_in_one",
                  {{"docs/quillstead/a.md", standard_text("a", "supersedes: [naming]\n")}},
                  45},
        CountCase{"standards_may_relate_in_a_circle",
                  {{"quillstead.yaml", k_no_suites},
                   {"docs/quillstead/a.md", standard_text("a", "relates-to: [b]\n")},
                   {"docs/quillstead/b.md", standard_text("b", "relates-to: [a]\n")}},
                  2},
        CountCase{"supersedes_chain_is_no_cycle",
                  {{"quillstead.yaml", k_no_suites},
                   {"docs/quillstead/a.md", standard_text("a", "supersedes: [b]\n")},
                   {"docs/quillstead/b.md", standard_text("b", "supersedes: [c]\n")},
                   {"docs/quillstead/c.md", standard_text("c")}},
                  3}),
    [](const ::testing::TestParamInfo<CountCase>& param_info) {
      // Case names are used as gtest test names, so they may hold only letters, digits and
      // underscores.
      return std::string(param_info.param.name);
    });

// ---- failures, identical for every command that loads the standards ----------

struct FailureCase {
  const char* name;
  Files files;
  // The text after `quillstead <command>: `, identical for every command.
  std::string message;
};

// Keeps test names readable in CTest's listing.
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class LoadFailure : public ::testing::TestWithParam<FailureCase> {};

// Each command loads the standards the same way, so all three must stop at the same first problem.
// Only the prefix changes with the command name.
TEST_P(LoadFailure, check_context_and_doctor_report_the_first_problem) {
  TempDir dir;
  write_files(dir, GetParam().files);
  for (const std::string command : {"check", "context", "doctor"}) {
    const RunResult result = run_in(dir, {command});
    EXPECT_EQ(result.status, 1) << command;
    EXPECT_EQ(result.out, "") << command;
    EXPECT_EQ(result.err, "quillstead " + command + ": " + GetParam().message + "\n");
  }
}

// Loading stops at the first unknown suite, so `other@1` is never reported. Suites are resolved
// before any document is read, which is why the broken document is not reported either.
INSTANTIATE_TEST_SUITE_P(
    Configuration, LoadFailure,
    ::testing::Values(FailureCase{"empty_file",
                                  {{"quillstead.yaml", ""}},
                                  "invalid quillstead configuration: EOF while parsing a value"},
                      FailureCase{"empty_mapping",
                                  {{"quillstead.yaml", "{}"}},
                                  "invalid quillstead configuration: missing field `version`"},
                      FailureCase{"repeated_key",
                                  {{"quillstead.yaml", "version: 1\nversion: 2\n"}},
                                  "invalid quillstead configuration: duplicate field `version`"},
                      FailureCase{"suites_not_a_list",
                                  {{"quillstead.yaml", "version: 1\nsuites: recommended@1\n"}},
                                  "invalid quillstead configuration: suites: invalid type: string "
                                  "\"recommended@1\", expected a sequence at line 2 column 9"},
                      FailureCase{"directory_in_place_of_the_file",
                                  {{"quillstead.yaml/keep", ""}},
                                  "Is a directory (os error 21)"},
                      FailureCase{
                          "unknown_suite_after_a_known_one",
                          {{"quillstead.yaml",
                            "version: 1\nsuites: [recommended@1, recommended@3, other@1]\n"}},
                          "unknown suite: recommended@3"},
                      FailureCase{"unknown_suite_comes_before_documents",
                                  {{"quillstead.yaml", "version: 1\nsuites: [nope]\n"},
                                   {"docs/quillstead/a.md", "broken"}},
                                  "unknown suite: nope"}),
    [](const ::testing::TestParamInfo<FailureCase>& param_info) {
      // Same naming rule as above.
      return std::string(param_info.param.name);
    });

// Precedence around a repeated pin: an unknown suite and any document error come first, but the
// pin's duplicate is reported ahead of duplicate documents, unknown links and cycles. A built-in
// id reused by the repository, a file matched by two patterns, and a self-supersede are all graph
// errors.
INSTANTIATE_TEST_SUITE_P(
    Graph, LoadFailure,
    ::testing::Values(
        FailureCase{"suite_pinned_twice",
                    {{"quillstead.yaml", "version: 1\nsuites: [recommended@1, recommended@1]\n"}},
                    "invalid standard graph: duplicate standard id: naming"},
        // A repeated pin is not loaded a second time, yet reports what loading it
        // would have: after the documents, before every other graph error.
        FailureCase{"suite_pinned_three_times",
                    {{"quillstead.yaml",
                      "version: 1\nsuites: [recommended@1, recommended@1, recommended@1]\n"}},
                    "invalid standard graph: duplicate standard id: naming"},
        FailureCase{
            "repeated_pin_then_an_unknown_suite",
            {{"quillstead.yaml", "version: 1\nsuites: [recommended@1, recommended@1, nope]\n"}},
            "unknown suite: nope"},
        FailureCase{"repeated_pin_then_a_broken_document",
                    {{"quillstead.yaml", k_pinned_twice}, {"docs/quillstead/a.md", "broken"}},
                    "invalid standard document: document must start with a frontmatter block"},
        FailureCase{"repeated_pin_then_an_unreadable_document",
                    {{"quillstead.yaml", k_pinned_twice}, {"docs/quillstead/a.md/inner.txt", ""}},
                    "Is a directory (os error 21)"},
        FailureCase{"repeated_pin_before_a_duplicate_document",
                    {{"quillstead.yaml", k_pinned_twice},
                     {"docs/quillstead/a.md", standard_text("a")},
                     {"docs/quillstead/b.md", standard_text("a")}},
                    "invalid standard graph: duplicate standard id: naming"},
        FailureCase{
            "repeated_pin_before_link_errors",
            {{"quillstead.yaml", k_pinned_twice},
             {"docs/quillstead/a.md", standard_text("a", "supersedes: [a]\nrelates-to: [x]\n")}},
            "invalid standard graph: duplicate standard id: naming"},
        FailureCase{"repository_reuses_a_built_in_id",
                    {{"docs/quillstead/mine.md", standard_text("naming")}},
                    "invalid standard graph: duplicate standard id: naming"},
        FailureCase{"two_documents_share_an_id",
                    {{"quillstead.yaml", k_no_suites},
                     {"docs/quillstead/a.md", standard_text("same")},
                     {"docs/quillstead/b.md", standard_text("same")}},
                    "invalid standard graph: duplicate standard id: same"},
        FailureCase{"two_patterns_match_one_file",
                    {{"quillstead.yaml", "version: 1\nstandards: [docs/*.md, docs/a.md]\n"},
                     {"docs/a.md", standard_text("a")}},
                    "invalid standard graph: duplicate standard id: a"},
        FailureCase{"supersedes_an_unknown_id",
                    {{"quillstead.yaml", k_no_suites},
                     {"docs/quillstead/a.md", standard_text("a", "supersedes: [x]\n")}},
                    "invalid standard graph: a supersedes unknown standard x"},
        FailureCase{"relates_to_an_unknown_id",
                    {{"quillstead.yaml", k_no_suites},
                     {"docs/quillstead/a.md", standard_text("a", "relates-to: [x]\n")}},
                    "invalid standard graph: a relates to unknown standard x"},
        FailureCase{"supersedes_cycle",
                    {{"quillstead.yaml", k_no_suites},
                     {"docs/quillstead/a.md", standard_text("a", "supersedes: [b]\n")},
                     {"docs/quillstead/b.md", standard_text("b", "supersedes: [a]\n")}},
                    "invalid standard graph: supersedes relationships contain a cycle"},
        FailureCase{"supersedes_itself",
                    {{"quillstead.yaml", k_no_suites},
                     {"docs/quillstead/a.md", standard_text("a", "supersedes: [a]\n")}},
                    "invalid standard graph: supersedes relationships contain a cycle"},
        FailureCase{"documents_are_parsed_before_links_are_checked",
                    {{"quillstead.yaml", k_no_suites},
                     {"docs/quillstead/a.md", standard_text("a", "relates-to: [x]\n")},
                     {"docs/quillstead/b.md", "broken"}},
                    "invalid standard document: document must start with a frontmatter block"},
        FailureCase{"directory_matched_by_the_pattern",
                    {{"quillstead.yaml", k_no_suites}, {"docs/quillstead/notes.md/inner.txt", ""}},
                    "Is a directory (os error 21)"}),
    [](const ::testing::TestParamInfo<FailureCase>& param_info) {
      // Same naming rule as above.
      return std::string(param_info.param.name);
    });

const std::string k_no_front_matter =
    "invalid standard document: document must start with a frontmatter block";
const std::string k_no_rule = "invalid standard document: standard requires a Rule section";

// A single document at the default location, with no suite pinned.
FailureCase bad_document(const char* name, const std::string& text, const std::string& message) {
  return FailureCase{
      name, {{"quillstead.yaml", k_no_suites}, {"docs/quillstead/a.md", text}}, message};
}

// Front matter must start at the very first byte with `---`. A blank line, a byte order mark or
// indentation before it is rejected, and so are a block that is empty, holds only a comment, holds
// only null, or is never closed. A Rule heading followed directly by another heading counts as no
// Rule section. must-read needs a real boolean, so `yes` and `"true"` fail. Front matter is
// checked before sections, so a missing title wins over a missing Rule.
INSTANTIATE_TEST_SUITE_P(
    Documents, LoadFailure,
    ::testing::Values(
        bad_document("plain_markdown", "# Title\n\n## Rule\n\nx\n", k_no_front_matter),
        bad_document("three_bytes", "---", k_no_front_matter),
        bad_document("blank_line_first", "\n---\nid: a\ntitle: T\n---\n## Rule\nx\n",
                     k_no_front_matter),
        bad_document("byte_order_mark", "\xEF\xBB\xBF---\nid: a\ntitle: T\n---\n## Rule\nx\n",
                     k_no_front_matter),
        bad_document("indented_delimiter", " ---\nid: a\ntitle: T\n---\n## Rule\nx\n",
                     k_no_front_matter),
        bad_document("empty_block", "---\n---\n## Rule\nx\n", k_no_front_matter),
        bad_document("comment_only_block", "---\n# nothing\n---\n## Rule\nx\n", k_no_front_matter),
        bad_document("null_block", "---\n~\n---\n## Rule\nx\n", k_no_front_matter),
        bad_document("block_never_closed", "---\nid: a\ntitle: T\n## Rule\nx\n", k_no_front_matter),
        bad_document("no_rule_heading", "---\nid: a\ntitle: T\n---\n## Why\nw\n", k_no_rule),
        bad_document("rule_directly_followed_by_why",
                     "---\nid: a\ntitle: T\n---\n## Rule\n## Why\nw\n", k_no_rule),
        bad_document("front_matter_not_a_mapping", "---\n- a\n---\n## Rule\nx\n",
                     "invalid standard document: Type error, expected: hash map"),
        bad_document("number_as_id", "---\nid: 5\ntitle: T\n---\n## Rule\nx\n",
                     "invalid standard document: Type error, expected: string"),
        bad_document("empty_title", "---\nid: a\ntitle:\n---\n## Rule\nx\n",
                     "invalid standard document: Type error, expected: string"),
        bad_document("list_key_without_value", "---\nid: a\ntitle: T\nkeywords:\n---\n## Rule\nx\n",
                     "invalid standard document: Type error, expected: array"),
        bad_document("bare_number_in_a_list", "---\nid: a\ntitle: T\npaths: [1]\n---\n## Rule\nx\n",
                     "invalid standard document: Type error, expected: string"),
        bad_document("must_read_yes", "---\nid: a\ntitle: T\nmust-read: yes\n---\n## Rule\nx\n",
                     "invalid standard document: Type error, expected: boolean"),
        bad_document("must_read_quoted",
                     "---\nid: a\ntitle: T\nmust-read: \"true\"\n---\n## Rule\nx\n",
                     "invalid standard document: Type error, expected: boolean"),
        bad_document("id_and_title_missing", "---\nother: 1\n---\n## Rule\nx\n",
                     "invalid standard document: Deserialize error: missing field `id`"),
        bad_document("title_missing", "---\nid: a\n---\n## Rule\nx\n",
                     "invalid standard document: Deserialize error: missing field `title`"),
        bad_document("front_matter_checked_before_sections", "---\nid: a\n---\nno rule\n",
                     "invalid standard document: Deserialize error: missing field `title`")),
    [](const ::testing::TestParamInfo<FailureCase>& param_info) {
      // Same naming rule as above.
      return std::string(param_info.param.name);
    });

TEST(CheckDocument, yaml_syntax_error_is_placed_within_the_front_matter) {
  TempDir dir;
  write_files(dir, {{"quillstead.yaml", k_no_suites},
                    {"docs/quillstead/a.md", "---\n\nid: a\n  title: T\n---\n## Rule\nx\n"}});
  const RunResult result = run_in(dir, {"check"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  const std::string prefix = "quillstead check: invalid standard document: Deserialize error: ";
  // rfind with position 0 tests for a prefix. The exact column is not pinned here, only that it is
  // placed inside the front matter.
  EXPECT_EQ(result.err.rfind(prefix, 0), 0U) << result.err;
  // Counted from the first non-blank line of the front matter, not the file.
  EXPECT_NE(result.err.find(" line 2 column "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(" at byte "), std::string::npos) << result.err;
}

// ---- pattern syntax ----------------------------------------------------------

struct PatternCase {
  const char* pattern;
  // Counted from 0 within the pattern, before any root is joined.
  std::size_t first; // where the offending characters start in the pattern
  const char* reason;
};

// Keeps test names readable in CTest's listing.
void PrintTo(const PatternCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(std::string(c.pattern));
}

class CheckPattern : public ::testing::TestWithParam<PatternCase> {};

TEST_P(CheckPattern, syntax_error_names_a_position_counted_from_the_root) {
  TempDir dir;
  // Single quotes keep YAML from reading the pattern's `*` or `[` as syntax.
  dir.write("quillstead.yaml",
            "version: 1\nstandards: ['" + std::string(GetParam().pattern) + "']\n");
  const RunResult result = run_in(dir, {"check"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  const std::string prefix = "quillstead check: Pattern syntax error near position ";
  ASSERT_EQ(result.err.rfind(prefix, 0), 0U) << result.err;
  const std::string suffix = ": " + std::string(GetParam().reason) + "\n";
  // Ensures that there are digits between the prefix and the suffix, and that the substr below
  // stays in range.
  ASSERT_GT(result.err.size(), prefix.size() + suffix.size());
  EXPECT_EQ(result.err.substr(result.err.size() - suffix.size()), suffix) << result.err;
  // stoul reads the digits that follow the prefix and stops at the `:`.
  const std::size_t position = std::stoul(result.err.substr(prefix.size()));
  // The joined text is the root, a slash, then the pattern.
  const std::size_t start = dir.path().string().size() + 1 + GetParam().first;
  // The position may fall from one before the start to three after it, which covers `***` and the
  // tool pointing slightly off. In the example above, that is positions 25 to 29.
  EXPECT_GE(position + 1, start) << result.err;
  EXPECT_LE(position, start + 3) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, CheckPattern,
    ::testing::Values(
        PatternCase{"docs/***.md", 5, "wildcards are either regular `*` or recursive `**`"},
        PatternCase{"docs/a**/b.md", 6, "recursive wildcards must form a single path component"},
        PatternCase{"docs/**b.md", 5, "recursive wildcards must form a single path component"},
        PatternCase{"docs/[abc.md", 5, "invalid range pattern"}));

TEST(CheckPattern, absolute_pattern_stands_alone) {
  TempDir dir;
  dir.write("quillstead.yaml", "version: 1\nstandards: ['/x/***']\n");
  const RunResult result = run_in(dir, {"check"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.find(dir.path().string()), std::string::npos);
  const std::string prefix = "quillstead check: Pattern syntax error near position ";
  ASSERT_EQ(result.err.rfind(prefix, 0), 0U) << result.err;
  EXPECT_LE(std::stoul(result.err.substr(prefix.size())), 7U) << result.err;
}

// The repository's own location is not part of what its patterns say, so a
// checkout in a directory whose name holds pattern characters still loads.
TEST(CheckRoot, pattern_characters_in_the_root_are_taken_literally) {
  TempDir parent;
  // Each root name holds characters that would be wildcards or ranges in a pattern. Every one gets
  // its own repository under the same parent.
  for (const std::string name : {"x[1]", "y***", "z[", "w?"}) {
    const fs::path root = parent / name;
    fs::create_directories(root / "docs/quillstead");
    std::ofstream(root / "quillstead.yaml") << k_no_suites;
    std::ofstream(root / "docs/quillstead/a.md") << standard_text("a");
    const RunResult result = run_quillstead({"check"}, RunOptions{root, "", {}});
    // Every root must load its single document; stderr is printed to show any failure.
    EXPECT_EQ(result.out, "quillstead check: 1 standards, no problems\n") << name << result.err;
  }
}

} // namespace
