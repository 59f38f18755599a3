/*
 * Runs `list` in text and JSON forms against a repository that mixes a built-in suite, local
 * standards, and a standard outside the repository, and checks order, fields and supersession. The
 * List fixture builds both folders before each test. Text output is checked only at its start and
 * end, and JSON output by count, sample entries and its exact tail. Two separate cases cover a
 * repository with no standards and one whose standard graph fails to load.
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

// A repository with a suite, one standard superseding a built-in one and its
// own older one, and a document found through an absolute pattern elsewhere.
class List : public ::testing::Test {
protected:
  // The second standards pattern is absolute, pointing into m_elsewhere, and is quoted for YAML.
  // `new` supersedes both a local standard (`old`) and a built-in one (`naming`).
  List() {
    m_repo.write("quillstead.yaml", "version: 1\nsuites: [recommended@1]\nstandards: "
                                    "[docs/quillstead/*.md, '" +
                                        m_elsewhere.path().string() + "/*.md']\n");
    m_repo.write("docs/quillstead/new.md",
                 standard_text("new", "must-read: true\nsupersedes: [old, naming]\n"
                                      "keywords: [deploy, api key]\npaths: ['src/**', '*.ts']\n"));
    m_repo.write("docs/quillstead/old.md", standard_text("old", "keywords: [\"tab\\there\"]\n"));
    m_elsewhere.write("far.md", standard_text("far"));
  }

  // m_repo is the working folder; m_elsewhere lies outside it and holds far.md.
  TempDir m_repo;
  TempDir m_elsewhere;
};

// Output starts with the suite's first block, naming, and ends with new, old and far in the order
// their patterns and files are found. Blocks are separated by one blank line, and the suite blocks
// in the middle are left unpinned.
TEST_F(List, text_gives_one_block_per_standard_in_node_order) {
  const RunResult result = run_in(m_repo, {"list"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // "superseded-by: new" comes from new's supersedes list, not from anything in naming itself.
  const std::string naming = "naming\n"
                             "  source:        recommended@1\n"
                             "  must-read:     no\n"
                             "  superseded-by: new\n"
                             "  keywords:      naming, name, rename, variable name, function name\n"
                             "  paths:         none\n";
  const std::string own = "\nnew\n"
                          "  source:        docs/quillstead/new.md\n"
                          "  must-read:     yes\n"
                          "  superseded-by: none\n"
                          "  keywords:      deploy, api key\n"
                          "  paths:         src/**, *.ts\n"
                          "\nold\n"
                          "  source:        docs/quillstead/old.md\n"
                          "  must-read:     no\n"
                          "  superseded-by: new\n"
                          "  keywords:      tab\\u0009here\n"
                          "  paths:         none\n"
                          "\nfar\n"
                          "  source:        " +
                          (m_elsewhere.path() / "far.md").string() +
                          "\n"
                          "  must-read:     no\n"
                          "  superseded-by: none\n"
                          "  keywords:      none\n"
                          "  paths:         none\n";
  EXPECT_EQ(result.out.substr(0, naming.size()), naming);
  // Checked first so that a short output fails cleanly instead of letting substr throw on an
  // underflowed start.
  ASSERT_GE(result.out.size(), own.size());
  EXPECT_EQ(result.out.substr(result.out.size() - own.size()), own);
}

TEST_F(List, json_gives_the_same_standards_as_one_array) {
  const RunResult result = run_in(m_repo, {"list", "--format", "json"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // The whole array is on one line, and the only newline is the final character.
  ASSERT_EQ(result.out.find('\n'), result.out.size() - 1) << result.out;
  // With exceptions off, bad JSON parses to a discarded value, so is_array fails with the output
  // shown instead of throwing.
  const nlohmann::json listed = nlohmann::json::parse(result.out, nullptr, false);
  ASSERT_TRUE(listed.is_array()) << result.out;
  // 34 entries: the first 31 come from the suite and the last three are the repository's own.
  ASSERT_EQ(listed.size(), 34U);
  for (std::size_t i = 0; i < 31; ++i) {
    EXPECT_EQ(listed[i].at("source"), "recommended@1") << i;
  }
  EXPECT_EQ(listed[3].at("id"), "secrets-and-security");
  EXPECT_EQ(listed[3].at("must-read"), true);
  // listed[0] is naming, which the text output also puts first.
  EXPECT_EQ(listed[0].at("superseded-by"), nlohmann::json::parse(R"(["new"])"));
  // Everything from new's entry to the end is pinned: member order, compact separators, the
  // escaped tab and the closing bracket.
  EXPECT_EQ(result.out.substr(result.out.find(",{\"id\":\"new\"")),
            ",{\"id\":\"new\",\"source\":\"docs/quillstead/new.md\",\"must-read\":true,"
            "\"superseded-by\":[],\"keywords\":[\"deploy\",\"api key\"],\"paths\":[\"src/**\","
            "\"*.ts\"]},"
            "{\"id\":\"old\",\"source\":\"docs/quillstead/old.md\",\"must-read\":false,"
            "\"superseded-by\":[\"new\"],\"keywords\":[\"tab\\there\"],\"paths\":[]},"
            "{\"id\":\"far\",\"source\":\"" +
                (m_elsewhere.path() / "far.md").string() +
                "\",\"must-read\":false,\"superseded-by\":[],\"keywords\":[],\"paths\":[]}]\n");
  // `--format=text` in one argument gives the same output as the default.
  EXPECT_EQ(run_in(m_repo, {"list", "--format=text"}).out, run_in(m_repo, {"list"}).out);
}

// With no suites and no standard files there is nothing to list: text prints nothing and JSON
// prints an empty array.
TEST(ListEmpty, no_standards_print_nothing_or_an_empty_array) {
  TempDir dir;
  dir.write("quillstead.yaml", "version: 1\n");
  const RunResult text = run_in(dir, {"list"});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, "");
  EXPECT_EQ(run_in(dir, {"list", "--format", "json"}).out, "[]\n");
}

// A relates-to naming no known standard stops loading in both formats, with nothing on stdout and
// the same message.
TEST(ListFailure, a_repository_that_does_not_load_fails_as_context_does) {
  TempDir dir;
  dir.write("quillstead.yaml", "version: 1\n");
  dir.write("docs/quillstead/a.md", standard_text("a", "relates-to: [missing]\n"));
  for (const char* format : {"text", "json"}) {
    const RunResult result = run_in(dir, {"list", "--format", format});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "quillstead list: invalid standard graph: a relates to unknown standard missing\n");
  }
}

} // namespace
