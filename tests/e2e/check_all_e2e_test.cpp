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

const std::string k_no_suites = "version: 1\n";

void write_files(const TempDir& dir, const Files& files) {
  for (const auto& [path, content] : files) {
    dir.write(path, content);
  }
}

std::string joined(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\n";
  }
  return text;
}

// ---- each mistake at its place -----------------------------------------------

struct ErrorCase {
  const char* name;
  Files files;
  Lines errors; // "path:line:column: error: message"
  int standards;
};

// Keeps test names readable in CTest's listing.
void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class CheckAll : public ::testing::TestWithParam<ErrorCase> {};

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

ErrorCase bad_document(const char* name, const std::string& text, const std::string& error) {
  return ErrorCase{name,
                   {{"quillstead.yaml", k_no_suites}, {"docs/quillstead/a.md", text}},
                   {"docs/quillstead/a.md:" + error},
                   0};
}

const std::string k_invalid_document = ": error: invalid standard document: ";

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
                    "version: 1\nsuites:\n  - recommended@2\n  - recommended@1\n  - other@1\n"}},
                  {"quillstead.yaml:3:5: error: unknown suite: recommended@2",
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
                   "standard id: naming (recommended@1 and docs/quillstead/mine.md)"},
                  32},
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
      return std::string(param_info.param.name);
    });

// ---- one repository with many mistakes, in every form ------------------------

// Several broken documents, an unknown link, a duplicate id across two files, a
// cycle, an unknown suite pin and a bad pattern, all at once.
Files many_mistakes() {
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

TEST(CheckAllForms, one_repository_with_many_mistakes_in_text_json_and_github) {
  TempDir dir;
  write_files(dir, many_mistakes());
  struct Expected {
    std::string path;
    int line;
    int column;
    std::string message;
  };
  const std::vector<Expected> errors = {
      {"quillstead.yaml", 2, 25, "unknown suite: recommended@9"},
      {"docs/quillstead/f.md", 3, 8, "invalid standard document: Type error, expected: string"},
      {"docs/quillstead/g.md", 1, 1,
       "invalid standard document: document must start with a frontmatter block"},
      {"quillstead.yaml", 5, 5,
       "Pattern syntax error near position 5: wildcards are either regular `*` or recursive "
       "`**`"},
      {"docs/quillstead/c,d:e.md", 2, 5,
       "invalid standard graph: duplicate standard id: a (docs/quillstead/a.md and "
       "docs/quillstead/c,d:e.md)"},
      {"docs/quillstead/a.md", 5, 14,
       "invalid standard graph: a relates to unknown standard ghost"},
      {"docs/quillstead/a.md", 5, 21, "invalid standard graph: a relates to unknown standard 50%"},
      {"docs/quillstead/a.md", 4, 14,
       "invalid standard graph: supersedes relationships contain a cycle: a -> b -> a"},
  };
  const std::string summary = "quillstead check: 34 standards, 8 errors, 0 warnings\n";

  std::string text;
  std::string json = "[";
  std::string github;
  for (const Expected& e : errors) {
    const std::string place = std::to_string(e.line) + ":" + std::to_string(e.column);
    text += e.path + ":" + place + ": error: " + e.message + "\n";
    json += std::string(json.size() > 1 ? "," : "") + "{\"path\":\"" + e.path +
            "\",\"line\":" + std::to_string(e.line) + ",\"column\":" + std::to_string(e.column) +
            ",\"severity\":\"error\",\"message\":\"" + e.message + "\"}";
    std::string property = e.path;
    for (const auto& [from, to] : {std::pair{",", "%2C"}, std::pair{":", "%3A"}}) {
      for (std::size_t at = property.find(from); at != std::string::npos;
           at = property.find(from, at + 3)) {
        property.replace(at, 1, to);
      }
    }
    std::string message = e.message;
    if (const std::size_t percent = message.find('%'); percent != std::string::npos) {
      message.replace(percent, 1, "%25");
    }
    github += "::error file=" + property + ",line=" + std::to_string(e.line) +
              ",col=" + std::to_string(e.column) + "::" + message + "\n";
  }
  json += "]\n";

  const std::map<std::vector<std::string>, std::string> forms = {
      {{"check", "--all"}, text + summary},
      {{"check", "--format", "text"}, text + summary},
      {{"check", "--strict"}, text + summary},
      {{"check", "--format=json"}, json},
      {{"check", "--format", "github", "--strict"}, github + summary},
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

TEST(CheckAllForms, clean_repository_passes_in_every_form) {
  TempDir dir;
  write_files(dir, {{"docs/quillstead/a.md", standard_text("a", "supersedes: [naming]\n")}});
  const std::map<std::vector<std::string>, std::string> forms = {
      {{"check", "--all"}, "quillstead check: 32 standards, 0 errors, 0 warnings\n"},
      {{"check", "--strict"}, "quillstead check: 32 standards, 0 errors, 0 warnings\n"},
      {{"check", "--format", "github"}, "quillstead check: 32 standards, 0 errors, 0 warnings\n"},
      {{"check", "--format", "json"}, "[]\n"},
      {{"check"}, "quillstead check: 32 standards, no problems\n"},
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

} // namespace
