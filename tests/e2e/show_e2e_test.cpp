/*
 * Checks `show` end to end. A repository document is printed byte for byte, and a built-in
 * standard prints a document whose Rule section matches the rule `context` returns. An unknown id
 * fails and suggests the closest id when one is near. A configuration that does not load makes
 * `show` fail with the same message. Each test writes its files into a fresh TempDir and runs the
 * program through run_in.
 */
#include "e2e_support.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

using quillstead::e2e::run_in;
using quillstead::e2e::RunResult;
using quillstead::e2e::standard_text;
using quillstead::e2e::TempDir;

namespace {

TEST(Show, prints_a_repository_document_byte_for_byte) {
  TempDir dir;
  dir.write("quillstead.yaml", "version: 1\n");
  // Line ends, non-ASCII text, a tab and no newline at the end, all kept.
  const std::string text = "---\r\nid: a\r\ntitle: Caf\xC3\xA9\r\nsupersedes: [b]\r\n---\r\n"
                           "\r\n## Rule\r\n\r\nKeep\tit \xE2\x80\x94 all.";
  dir.write("docs/quillstead/a.md", text);
  dir.write("docs/quillstead/b.md", standard_text("b"));
  // Standard a lists b under supersedes, so the later `show b` checks that a superseded standard
  // is still shown.
  const RunResult result = run_in(dir, {"show", "a"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, text);
  // A superseded standard can still be read.
  EXPECT_EQ(run_in(dir, {"show", "b"}).out, standard_text("b"));
}

TEST(Show, prints_the_embedded_document_of_a_built_in_standard) {
  TempDir dir;
  dir.write("quillstead.yaml", "version: 1\nsuites: [recommended@1]\n");
  const RunResult result = run_in(dir, {"show", "naming"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // The embedded document is compared only by its opening lines, since rfind at position 0 is a
  // prefix test.
  EXPECT_EQ(result.out.rfind("---\nid: naming\ntitle: ", 0), 0U) << result.out;
  // The rule `context` gives is the Rule section of the document shown.
  const nlohmann::json context =
      nlohmann::json::parse(run_in(dir, {"context", "--prompt", "rename"}).out);
  ASSERT_TRUE(context.is_array() && !context.empty());
  EXPECT_EQ(context[0].at("id"), "naming");
  // The rule from the JSON must follow the "## Rule" heading and a blank line and end at a
  // newline, which ties both commands to the same section text.
  EXPECT_NE(result.out.find("## Rule\n\n" + context[0].at("rule").get<std::string>() + "\n"),
            std::string::npos);
}

TEST(Show, an_unknown_id_fails_and_names_the_closest_one) {
  TempDir dir;
  // No quillstead.yaml is written here, yet `naming` is still suggested, so suggestions cover the
  // built-in standards as well as the repository's api-errors.
  dir.write("docs/quillstead/mine.md", standard_text("api-errors"));
  const struct {
    const char* id;
    std::string err;
  } cases[] = {
      {"nameing", "quillstead show: unknown standard id: nameing; did you mean `naming`?\n"},
      {"api_errors",
       "quillstead show: unknown standard id: api_errors; did you mean `api-errors`?\n"},
      {"zzz", "quillstead show: unknown standard id: zzz\n"},
      {"", "quillstead show: unknown standard id: \n"}};
  // The empty id also fails with status 1, and its message ends right after the colon and space.
  for (const auto& c : cases) {
    const RunResult result = run_in(dir, {"show", c.id});
    EXPECT_EQ(result.status, 1) << c.id;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
}

TEST(Show, a_repository_that_does_not_load_fails_as_context_does) {
  TempDir dir;
  dir.write("quillstead.yaml", "version: 1\nsuites: [recommended@9]\n");
  // The unknown suite is reported instead of any id lookup, and standard output stays empty.
  const RunResult result = run_in(dir, {"show", "naming"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "quillstead show: unknown suite: recommended@9\n");
}

} // namespace
