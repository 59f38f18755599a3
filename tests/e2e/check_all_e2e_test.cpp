/*
 * Runs the quillstead binary end to end in temporary directories and pins the exact output of
 * `check` under `--all`, `--strict` and `--format`. Each parameterised case writes its files, runs
 * the command through run_in, and compares exit status, stdout and stderr as whole strings, so the
 * order of the expected lines fixes the order in which problems are reported. Errors and warnings
 * are written as `path:line:column: severity: message` lines followed by a summary that counts
 * standards, errors and warnings. forms_of turns one list of expected problems into its text, JSON
 * and GitHub renderings, so a single list is checked in every format.
 */
#include "e2e_support.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using quillstead::e2e::run_in;
using quillstead::e2e::RunResult;
using quillstead::e2e::standard_text;
using quillstead::e2e::TempDir;

namespace {

using Files = std::map<std::string, std::string>;
using Lines = std::vector<std::string>;

// A configuration that pins no suite, so only the repository's own documents count toward the
// standards total. The single-document cases below therefore expect 0 standards.
const std::string k_no_suites = "version: 1\n";

// Paths may hold directories. A name such as `quillstead.yaml/keep` turns `quillstead.yaml` into a
// directory, which is how the unreadable-file cases are built. The files do not depend on each
// other, so the map's path order does not matter.
void write_files(const TempDir& dir, const Files& files) {
  for (const auto& [path, content] : files) {
    dir.write(path, content);
  }
}

// Every line, the last one included, ends in a newline, so the summary can be appended directly.
// An empty list gives "".
std::string joined(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\n";
  }
  return text;
}

// ---- each mistake at its place -----------------------------------------------

struct ErrorCase {
  // Doubles as the gtest test name, so it may hold only letters, digits and underscores.
  const char* name;
  Files files;
  // The summary's error count is taken from the size of this list, so it never has to be written
  // out by hand.
  Lines errors; // "path:line:column: error: message"
  // The standards total expected in the summary line.
  int standards;
};

// Keeps test names readable in CTest's listing.
void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class CheckAll : public ::testing::TestWithParam<ErrorCase> {};

// Any error makes the exit status 1. Under `--all` every error goes to stdout ahead of the
// summary, and stderr stays empty. For example, a bad_document case produces
// `docs/quillstead/a.md:1:1: error: ...` and then `quillstead check: 0 standards, 1 errors, 0
// warnings`; the count is not pluralised.
TEST_P(CheckAll, reports_every_error_at_its_place_on_stdout) {
  const ErrorCase& c = GetParam();
  TempDir dir;
  write_files(dir, c.files);
  const RunResult result = run_in(dir, {"check", "--all"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, joined(c.errors) + "quillstead check: " + std::to_string(c.standards) +
                            " standards, " + std::to_string(c.errors.size()) +
                            " errors, 0 warnings\n");
  EXPECT_EQ(result.err, "");
}

// Puts a single broken document at the default location next to a configuration that pins no
// suite, so the expected total is 0. `error` must begin with `line:column`; the path is prefixed
// here.
ErrorCase bad_document(const char* name, const std::string& text, const std::string& error) {
  return ErrorCase{name,
                   {{"quillstead.yaml", k_no_suites}, {"docs/quillstead/a.md", text}},
                   {"docs/quillstead/a.md:" + error},
                   0};
}

// Begins with `: error:` so that it can follow a `line:column` string directly.
const std::string k_invalid_document = ": error: invalid standard document: ";

// Configuration errors. A YAML syntax error stops the load, so the broken document beside it is
// never reported and the total is 0. Each unknown suite pin is reported at its list item, and the
// known pin still loads its 31 standards. A repeated pin counts its 31 standards once and is
// reported after the document errors. A bad pattern does not stop the next pattern from reading
// docs/a.md.
INSTANTIATE_TEST_SUITE_P(
    Configuration, CheckAll,
    ::testing::Values(
        ErrorCase{"syntax_error_stops_the_load",
                  {{"quillstead.yaml", "version: 1: 2\n"}, {"docs/quillstead/a.md", "broken"}},
                  {"quillstead.yaml:1:11: error: invalid quillstead configuration: mapping values "
                   "are not allowed in this context at line 1 column 11"},
                  0},
        ErrorCase{"wrong_type_at_its_value",
                  {{"quillstead.yaml", "version: 1\nsuites: recommended@1\n"}},
                  {"quillstead.yaml:2:9: error: invalid quillstead configuration: suites: invalid "
                   "type: string \"recommended@1\", expected a sequence at line 2 column 9"},
                  0},
        ErrorCase{"repeated_key_at_the_repeat",
                  {{"quillstead.yaml", "version: 1\nversion: 2\n"}},
                  {"quillstead.yaml:2:1: error: invalid quillstead configuration: duplicate field "
                   "`version`"},
                  0},
        ErrorCase{"empty_file_at_its_start",
                  {{"quillstead.yaml", ""}},
                  {"quillstead.yaml:1:1: error: invalid quillstead configuration: EOF while "
                   "parsing a value"},
                  0},
        ErrorCase{"unreadable_file",
                  {{"quillstead.yaml/keep", ""}},
                  {"quillstead.yaml:1:1: error: Is a directory (os error 21)"},
                  0},
        ErrorCase{"every_unknown_suite_then_the_known_ones_load",
                  {{"quillstead.yaml",
                    "version: 1\nsuites:\n  - recommended@3\n  - recommended@1\n  - other@1\n"}},
                  {"quillstead.yaml:3:5: error: unknown suite: recommended@3",
                   "quillstead.yaml:5:5: error: unknown suite: other@1"},
                  31},
        ErrorCase{"repeated_pin_is_a_graph_problem_at_the_repeat",
                  {{"quillstead.yaml", "version: 1\nsuites: [recommended@1, recommended@1]\n"},
                   {"docs/quillstead/a.md", "broken"}},
                  {"docs/quillstead/a.md:1:1" + k_invalid_document +
                       "document must start with a frontmatter block",
                   "quillstead.yaml:2:25: error: invalid standard graph: duplicate standard id: "
                   "naming (recommended@1 and recommended@1)"},
                  31},
        // An absolute pattern's error position does not depend on the root.
        ErrorCase{
            "bad_pattern_then_the_next_pattern",
            {{"quillstead.yaml", "version: 1\nstandards:\n  - '/x/***'\n  - docs/*.md\n"},
             {"docs/a.md", "broken"}},
            {"quillstead.yaml:3:5: error: Pattern syntax error near position 5: wildcards "
             "are either regular `*` or recursive `**`",
             "docs/a.md:1:1" + k_invalid_document + "document must start with a frontmatter block"},
            0}),
    [](const ::testing::TestParamInfo<ErrorCase>& param_info) {
      // gtest accepts only alphanumeric and underscore test names; the case name is used as given.
      return std::string(param_info.param.name);
    });

INSTANTIATE_TEST_SUITE_P(
    Documents, CheckAll,
    ::testing::Values(
        bad_document("no_front_matter", "# Title\n\n## Rule\n\nx\n",
                     "1:1" + k_invalid_document + "document must start with a frontmatter block"),
        bad_document("wrong_type_at_the_value", "---\nid: a\ntitle: 5\n---\n## Rule\nx\n",
                     "3:8" + k_invalid_document + "Type error, expected: string"),
        bad_document("wrong_type_in_a_list_item",
                     "---\nid: a\ntitle: T\nkeywords:\n  - ok\n  - [no]\n---\n## Rule\nx\n",
                     "6:5" + k_invalid_document + "Type error, expected: string"),
        bad_document("front_matter_not_a_mapping", "---\n\n- a\n---\n## Rule\nx\n",
                     "3:1" + k_invalid_document + "Type error, expected: hash map"),
        bad_document("yaml_syntax_error_in_the_file", "---\n\nid: a\n  title: T\n---\n## Rule\nx\n",
                     "4:8" + k_invalid_document +
                         "Deserialize error: mapping values are not allowed in this context at "
                         "byte 13 line 2 column 8"),
        bad_document("missing_field_at_the_start", "---\nid: a\n---\n## Rule\nx\n",
                     "1:1" + k_invalid_document + "Deserialize error: missing field `title`"),
        bad_document("no_rule_section", "---\nid: a\ntitle: T\n---\n## Why\nw\n",
                     "1:1" + k_invalid_document + "standard requires a Rule section"),
        ErrorCase{"unreadable_document",
                  {{"quillstead.yaml", k_no_suites}, {"docs/quillstead/a.md/inner.txt", ""}},
                  {"docs/quillstead/a.md:1:1: error: Is a directory (os error 21)"},
                  0}),
    [](const ::testing::TestParamInfo<ErrorCase>& param_info) {
      // Same naming rule as above.
      return std::string(param_info.param.name);
    });

INSTANTIATE_TEST_SUITE_P(
    Graph, CheckAll,
    ::testing::Values(
        ErrorCase{"unknown_links_at_their_list_items",
                  {{"quillstead.yaml", k_no_suites},
                   {"docs/quillstead/a.md",
                    standard_text("a", "supersedes: [x]\nrelates-to:\n  - a\n  - y\n")}},
                  {"docs/quillstead/a.md:4:14: error: invalid standard graph: a supersedes "
                   "unknown standard x",
                   "docs/quillstead/a.md:7:5: error: invalid standard graph: a relates to "
                   "unknown standard y"},
                  1},
        ErrorCase{"duplicate_id_names_both_files_at_the_later_id",
                  {{"quillstead.yaml", k_no_suites},
                   {"docs/quillstead/a.md", standard_text("same")},
                   {"docs/quillstead/b.md", standard_text("same")}},
                  {"docs/quillstead/b.md:2:5: error: invalid standard graph: duplicate standard "
                   "id: same (docs/quillstead/a.md and docs/quillstead/b.md)"},
                  2},
        ErrorCase{"built_in_id_names_its_suite_pin",
                  {{"docs/quillstead/mine.md", standard_text("naming")}},
                  {"docs/quillstead/mine.md:2:5: error: invalid standard graph: duplicate "
                   "standard id: naming (recommended@2 and docs/quillstead/mine.md)"},
                  45},
        ErrorCase{"file_matched_by_two_patterns",
                  {{"quillstead.yaml", "version: 1\nstandards: [docs/*.md, docs/a.md]\n"},
                   {"docs/a.md", standard_text("a")}},
                  {"docs/a.md:2:5: error: invalid standard graph: duplicate standard id: a "
                   "(docs/a.md and docs/a.md)"},
                  2},
        ErrorCase{"each_cycle_names_its_ids_in_order",
                  {{"quillstead.yaml", k_no_suites},
                   {"docs/quillstead/a.md", standard_text("a", "supersedes: [c]\n")},
                   {"docs/quillstead/b.md", standard_text("b", "supersedes: [a]\n")},
                   {"docs/quillstead/c.md", standard_text("c", "supersedes: [b]\n")},
                   {"docs/quillstead/d.md", standard_text("d", "supersedes: [x, d]\n")}},
                  {"docs/quillstead/d.md:4:14: error: invalid standard graph: d supersedes "
                   "unknown standard x",
                   "docs/quillstead/a.md:4:14: error: invalid standard graph: supersedes "
                   "relationships contain a cycle: a -> c -> b -> a",
                   "docs/quillstead/d.md:4:17: error: invalid standard graph: supersedes "
                   "relationships contain a cycle: d -> d"},
                  4}),
    [](const ::testing::TestParamInfo<ErrorCase>& param_info) {
      // Same naming rule as above.
      return std::string(param_info.param.name);
    });

// ---- one repository with many mistakes, in every form ------------------------

// Several broken documents, an unknown link, a duplicate id across two files, a
// cycle, an unknown suite pin and a bad pattern, all at once.
Files many_mistakes() {
  // Exercises escaping as well as error collection. The path `c,d:e.md` holds `,` and `:`, which
  // GitHub property escaping must rewrite, and the link `50%` holds a `%` that the message must
  // escape. `c,d:e.md` reuses id `a`, `f.md` has a list where its title should be, and `g.md` has
  // no front matter.
  return {
      {"quillstead.yaml", "version: 1\n"
                          "suites: [recommended@1, recommended@9]\n"
                          "standards:\n"
                          "  - docs/quillstead/*.md\n"
                          "  - '/x/***'\n"},
      {"docs/quillstead/a.md", standard_text("a", "supersedes: [b]\nrelates-to: [ghost, 50%]\n")},
      {"docs/quillstead/b.md", standard_text("b", "supersedes: [a]\n")},
      {"docs/quillstead/c,d:e.md", standard_text("a")},
      {"docs/quillstead/f.md", "---\nid: f\ntitle: [T]\n---\n## Rule\nx\n"},
      {"docs/quillstead/g.md", "no front matter\n"},
  };
}

// One expected problem, and the three forms a list of them takes.
struct Problem {
  // Each field is written verbatim into all three forms; severity is `error` or `warning`.
  std::string path;
  int line;
  int column;
  std::string severity;
  std::string message;
};

struct Forms {
  std::string text;   // the lines, without the summary
  std::string json;   // the whole output
  std::string github; // the lines, without the summary
};

// GitHub's escaping: "%" everywhere, and in a property also "," and ":".
std::string escaped_for_github(std::string text, bool property) {
  std::string out;
  for (char c : text) {
    if (c == '%') {
      out += "%25";
    } else if (property && c == ',') {
      out += "%2C";
    } else if (property && c == ':') {
      out += "%3A";
    } else {
      out += c;
    }
  }
  return out;
}

// Messages in these tests hold no quote or backslash, so JSON needs no escaping.
Forms forms_of(const std::vector<Problem>& problems) {
  // JSON starts as `[`, so a size above 1 means an object is already present and a comma must come
  // before the next one. With no problems the result is `[]\n`, which is what a clean repository
  // prints. The text and GitHub forms leave out the summary, so callers append it.
  Forms forms{"", "[", ""};
  for (const Problem& p : problems) {
    const std::string line = std::to_string(p.line);
    const std::string column = std::to_string(p.column);
    forms.text += p.path + ":" + line + ":" + column + ": " + p.severity + ": " + p.message + "\n";
    forms.json += std::string(forms.json.size() > 1 ? "," : "") + "{\"path\":\"" + p.path +
                  "\",\"line\":" + line + ",\"column\":" + column + ",\"severity\":\"" +
                  p.severity + "\",\"message\":\"" + p.message + "\"}";
    // The path goes into the `file=` property and gets property escaping. The message goes after
    // `::` and gets only `%` escaping.
    forms.github += "::" + p.severity + " file=" + escaped_for_github(p.path, true) +
                    ",line=" + line + ",col=" + column +
                    "::" + escaped_for_github(p.message, false) + "\n";
  }
  forms.json += "]\n";
  return forms;
}

// The expected order is: the unknown suite, then the document errors, then the bad second pattern,
// then the graph errors (the duplicate id, the unknown links in list order, and the cycle). The
// `50%` link at 5:21 follows `ghost`, since `relates-to: [ghost, ` is 20 characters.
TEST(CheckAllForms, one_repository_with_many_mistakes_in_text_json_and_github) {
  TempDir dir;
  write_files(dir, many_mistakes());
  const std::vector<Problem> errors = {
      {"quillstead.yaml", 2, 25, "error", "unknown suite: recommended@9"},
      {"docs/quillstead/f.md", 3, 8, "error",
       "invalid standard document: Type error, expected: string"},
      {"docs/quillstead/g.md", 1, 1, "error",
       "invalid standard document: document must start with a frontmatter block"},
      {"quillstead.yaml", 5, 5, "error",
       "Pattern syntax error near position 5: wildcards are either regular `*` or recursive "
       "`**`"},
      {"docs/quillstead/c,d:e.md", 2, 5, "error",
       "invalid standard graph: duplicate standard id: a (docs/quillstead/a.md and "
       "docs/quillstead/c,d:e.md)"},
      {"docs/quillstead/a.md", 5, 14, "error",
       "invalid standard graph: a relates to unknown standard ghost"},
      {"docs/quillstead/a.md", 5, 21, "error",
       "invalid standard graph: a relates to unknown standard 50%"},
      {"docs/quillstead/a.md", 4, 14, "error",
       "invalid standard graph: supersedes relationships contain a cycle: a -> b -> a"},
  };
  // 34 comes from the 31 standards of recommended@1 plus a.md, b.md and c,d:e.md. f.md and g.md
  // fail to load, and recommended@9 is unknown.
  const std::string summary = "quillstead check: 34 standards, 8 errors, 0 warnings\n";
  const Forms expected = forms_of(errors);

  // Iterated in key order, and args.back() labels each failure. JSON carries no summary line.
  // `--strict` changes nothing here because errors already give exit status 1, and GitHub output
  // is followed by the same text summary.
  const std::map<std::vector<std::string>, std::string> forms = {
      {{"check", "--all"}, expected.text + summary},
      {{"check", "--format", "text"}, expected.text + summary},
      {{"check", "--strict"}, expected.text + summary},
      {{"check", "--format=json"}, expected.json},
      {{"check", "--format", "github", "--strict"}, expected.github + summary},
  };
  for (const auto& [args, out] : forms) {
    const RunResult result = run_in(dir, args);
    EXPECT_EQ(result.status, 1) << args.back();
    EXPECT_EQ(result.out, out) << args.back();
    EXPECT_EQ(result.err, "") << args.back();
  }

  // Without the options, the first problem alone, as before.
  const RunResult first = run_in(dir, {"check"});
  EXPECT_EQ(first.status, 1);
  EXPECT_EQ(first.out, "");
  EXPECT_EQ(first.err, "quillstead check: unknown suite: recommended@9\n");
}

// ---- the silent mistakes: warnings, each at its place ---------------------------

struct WarningCase {
  // Same naming rule as ErrorCase::name.
  const char* name;
  Files files;
  // Listed in the order the tool reports them. The summary's warning count is the size of this
  // list.
  std::vector<Problem> warnings;
  int standards;
};

void PrintTo(const WarningCase& c, std::ostream* os) {
  *os << c.name;
}

class CheckAllWarnings : public ::testing::TestWithParam<WarningCase> {};

// Each mistake once loaded without a word from plain `check`; `--all` names it
// in every form, exits 0, and 1 under `--strict`.
TEST_P(CheckAllWarnings, reports_each_silent_mistake_at_its_place_in_every_form) {
  const WarningCase& c = GetParam();
  TempDir dir;
  write_files(dir, c.files);
  const Forms expected = forms_of(c.warnings);
  const std::string summary = "quillstead check: " + std::to_string(c.standards) +
                              " standards, 0 errors, " + std::to_string(c.warnings.size()) +
                              " warnings\n";
  struct Run {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  // Only `--strict` turns warnings into exit status 1; its output matches `--all`.
  const Run runs[] = {
      {{"check", "--all"}, 0, expected.text + summary},
      {{"check", "--strict"}, 1, expected.text + summary},
      {{"check", "--format", "json"}, 0, expected.json},
      {{"check", "--format", "github"}, 0, expected.github + summary},
      {{"check"},
       0,
       "quillstead check: " + std::to_string(c.standards) + " standards, no problems\n"},
  };
  for (const Run& run : runs) {
    const RunResult result = run_in(dir, run.args);
    EXPECT_EQ(result.status, run.status) << run.args.back();
    EXPECT_EQ(result.out, run.out) << run.args.back();
    EXPECT_EQ(result.err, "") << run.args.back();
  }
}

const std::string k_yaml = "quillstead.yaml";
const std::string k_a = "docs/quillstead/a.md";

// Builds the suggestion message for a front-matter key that is close to a known one.
std::string unknown_front_matter_key(const std::string& key, const std::string& known) {
  return "unknown front-matter key `" + key + "` is ignored; did you mean `" + known + "`?";
}

const std::string k_cpp_warning = "keyword `c++` ends with `+`, so it matches only right before "
                                  "a letter, digit or `_`, never on its own";
const std::string k_net_warning = "keyword `.net` starts with `.`, so it matches only right after "
                                  "a letter, digit or `_`, never on its own";
// Placed at the opening quote of the glob: `paths: [` is 8 characters, so column 9.
const std::string k_glob_warning =
    "path glob `src/***.ts` never matches: wildcards are either regular `*` or recursive `**`";
const std::string k_rules_warning =
    "the Rule section is read from the heading `## Rules`; did you mean `## Rule`?";

// A standard with every front-matter and body mistake at once.
const std::string k_careless_standard = "---\n"
                                        "id: a\n"
                                        "title: A\n"
                                        "keywords: [c++, .net, rename]\n"
                                        "paths: [\"src/***.ts\"]\n"
                                        "must_read: true\n"
                                        "---\n"
                                        "## Rules\n"
                                        "Always do a.\n";

INSTANTIATE_TEST_SUITE_P(
    SilentMistakes, CheckAllWarnings,
    ::testing::Values(
        WarningCase{
            "suite_key_typo",
            {{k_yaml, "version: 1\nsuite: [recommended@1]\n"}},
            {{k_yaml, 2, 1, "warning", "unknown key `suite` is ignored; did you mean `suites`?"}},
            0},
        WarningCase{
            "standard_key_typo",
            {{k_yaml, "version: 1\nstandard: [team/*.md]\n"}, {"team/t.md", standard_text("t")}},
            {{k_yaml, 2, 1, "warning",
              "unknown key `standard` is ignored; did you mean `standards`?"}},
            0},
        WarningCase{"must_read_with_an_underscore",
                    {{k_yaml, k_no_suites}, {k_a, standard_text("a", "must_read: true\n")}},
                    {{k_a, 4, 1, "warning", unknown_front_matter_key("must_read", "must-read")}},
                    1},
        WarningCase{
            "pattern_that_matches_nothing",
            {{k_yaml, "version: 1\nstandards:\n  - docs/quillstead/**/*.md\n  - "
                      "handbook/*.md\n"},
             {k_a, standard_text("a")}},
            {{k_yaml, 4, 5, "warning", "standards pattern `handbook/*.md` matches no file"}},
            1},
        WarningCase{"default_folder_with_other_extensions",
                    {{"docs/quillstead/a.markdown", standard_text("a")}},
                    {{"docs/quillstead/a.markdown", 1, 1, "warning",
                      "`docs/quillstead/a.markdown` is not read: the default standards pattern "
                      "`docs/quillstead/**/*.md` reads only `.md` files"}},
                    44},
        WarningCase{"paths_glob_that_never_compiles",
                    {{k_yaml, k_no_suites}, {k_a, standard_text("a", "paths: [\"src/***.ts\"]\n")}},
                    {{k_a, 4, 9, "warning", k_glob_warning}},
                    1},
        WarningCase{"rules_heading",
                    {{k_yaml, k_no_suites}, {k_a, "---\nid: a\ntitle: A\n---\n## Rules\nx\n"}},
                    {{k_a, 5, 1, "warning", k_rules_warning}},
                    1},
        WarningCase{
            "keywords_that_need_a_letter_beside_them",
            {{k_yaml, k_no_suites}, {k_a, standard_text("a", "keywords: [c++, .net]\n")}},
            {{k_a, 4, 12, "warning", k_cpp_warning}, {k_a, 4, 17, "warning", k_net_warning}},
            1},
        WarningCase{"adapter_for_an_unknown_tool",
                    {{k_yaml, "version: 1\nadapters:\n  cursor: true\n"}},
                    {{k_yaml, 3, 3, "warning", "unknown tool `cursor` under `adapters`"}},
                    0},
        WarningCase{
            "all_at_once",
            {{k_yaml, "version: 1\n"
                      "suite: [recommended@1]\n"
                      "standards: [\"docs/quillstead/*.md\", \"handbook/*.md\"]\n"
                      "adapters:\n"
                      "  claude-code: true\n"
                      "  cursor: true\n"},
             {k_a, k_careless_standard}},
            {{k_yaml, 2, 1, "warning", "unknown key `suite` is ignored; did you mean `suites`?"},
             {k_yaml, 3, 37, "warning", "standards pattern `handbook/*.md` matches no file"},
             {k_yaml, 6, 3, "warning", "unknown tool `cursor` under `adapters`"},
             {k_a, 4, 12, "warning", k_cpp_warning},
             {k_a, 4, 17, "warning", k_net_warning},
             {k_a, 5, 9, "warning", k_glob_warning},
             {k_a, 6, 1, "warning", unknown_front_matter_key("must_read", "must-read")},
             {k_a, 8, 1, "warning", k_rules_warning}},
            1}),
    [](const ::testing::TestParamInfo<WarningCase>& param) { return param.param.name; });

// 45 is the default suite's 44 plus a.md. Superseding the built-in `naming` is allowed. JSON
// prints an empty array and no summary. Plain `check` keeps its own "no problems" wording.
TEST(CheckAllForms, clean_repository_passes_in_every_form) {
  TempDir dir;
  write_files(dir, {{"docs/quillstead/a.md", standard_text("a", "supersedes: [naming]\n")}});
  const std::map<std::vector<std::string>, std::string> forms = {
      {{"check", "--all"}, "quillstead check: 45 standards, 0 errors, 0 warnings\n"},
      {{"check", "--strict"}, "quillstead check: 45 standards, 0 errors, 0 warnings\n"},
      {{"check", "--format", "github"}, "quillstead check: 45 standards, 0 errors, 0 warnings\n"},
      {{"check", "--format", "json"}, "[]\n"},
      {{"check"}, "quillstead check: 45 standards, no problems\n"},
  };
  for (const auto& [args, out] : forms) {
    const RunResult result = run_in(dir, args);
    EXPECT_EQ(result.status, 0) << args.back();
    EXPECT_EQ(result.out, out) << args.back();
    EXPECT_EQ(result.err, "") << args.back();
  }
}

// File names reach every form; none may carry a raw control character.
TEST(CheckAllForms, control_characters_in_a_file_name_are_escaped) {
  TempDir dir;
  write_files(dir, {{"quillstead.yaml", k_no_suites}, {"docs/quillstead/\x1b[2K.md", "x"}});
  const std::string message =
      "invalid standard document: document must start with a frontmatter block";
  EXPECT_EQ(run_in(dir, {"check", "--all"}).out,
            "docs/quillstead/\\u001b[2K.md:1:1: error: " + message +
                "\nquillstead check: 0 standards, 1 errors, 0 warnings\n");
  EXPECT_EQ(run_in(dir, {"check", "--format", "json"}).out,
            "[{\"path\":\"docs/quillstead/\\u001b[2K.md\",\"line\":1,\"column\":1,\"severity\":"
            "\"error\",\"message\":\"" +
                message + "\"}]\n");
  EXPECT_EQ(run_in(dir, {"check", "--format", "github"}).out,
            "::error file=docs/quillstead/\\u001b[2K.md,line=1,col=1::" + message +
                "\nquillstead check: 0 standards, 1 errors, 0 warnings\n");
}

// A file name need not be UTF-8, but every form is: each byte that is not
// becomes U+FFFD, and the rest of the path still leads to the file.
TEST(CheckAllForms, a_file_name_that_is_not_utf8_is_written_as_u_fffd_in_every_form) {
  // Such a file is reported as a warning, not an error. It is not read, so the total is 0 and the
  // exit status of `--all` is 0.
  TempDir dir;
  write_files(dir, {{"quillstead.yaml", k_no_suites}, {"docs/quillstead/caf\xE9.md", "x"}});
  // The name as every form shows it: the byte that is not UTF-8 becomes U+FFFD and the rest is
  // kept.
  const std::string shown = "docs/quillstead/caf\xEF\xBF\xBD.md";
  const std::string message = "`" + shown + "` is not read: its path is not UTF-8";
  const std::string summary = "quillstead check: 0 standards, 0 errors, 1 warnings\n";
  EXPECT_EQ(run_in(dir, {"check", "--all"}).out,
            shown + ":1:1: warning: " + message + "\n" + summary);
  EXPECT_EQ(run_in(dir, {"check", "--format", "json"}).out,
            "[{\"path\":\"" + shown +
                "\",\"line\":1,\"column\":1,\"severity\":\"warning\",\"message\":\"" + message +
                "\"}]\n");
  EXPECT_EQ(run_in(dir, {"check", "--format", "github"}).out,
            "::warning file=" + shown + ",line=1,col=1::" + message + "\n" + summary);
}

} // namespace
