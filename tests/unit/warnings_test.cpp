/*
 * Checks the warnings that collect_warnings derives from a RepositoryScan built by hand. Each test
 * builds scans with the chained Scan builder, which parses the YAML configuration and the standard
 * documents the way the real check does. It then compares the returned diagnostics, reduced to
 * path, line, column and message, with an expected list in which order matters. Every returned
 * diagnostic must have warning severity. The last test checks folder_files on a temporary
 * directory tree.
 */
#include "diagnostics/folder_files.hpp"
#include "diagnostics/warnings.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quillstead::diagnostics {
namespace {

// What a test expects of one warning.
struct Expected {
  std::string path;
  // Line and column are 1-based: a key at the start of a line is reported at column 1.
  std::size_t line;
  std::size_t column;
  std::string message;

  // Defaulted equality lets EXPECT_EQ compare whole vectors of expectations field by field.
  bool operator==(const Expected&) const = default;
  // Prints in path:line:column: message form, so a failed vector comparison reads like the tool's
  // own output.
  friend std::ostream& operator<<(std::ostream& out, const Expected& warning) {
    return out << warning.path << ":" << warning.line << ":" << warning.column << ": "
               << warning.message;
  }
};

// Keeps only the fields Expected compares. A diagnostic of another severity fails the EXPECT_EQ
// but is still kept, so the vector comparison also shows it.
std::vector<Expected> warnings_of(const RepositoryScan& scan) {
  std::vector<Expected> found;
  for (const Diagnostic& warning : collect_warnings(scan)) {
    EXPECT_EQ(warning.severity, Severity::warning);
    found.push_back({warning.path, warning.line, warning.column, warning.message});
  }
  return found;
}

std::string standard_text(const std::string& front_matter,
                          const std::string& body = "## Rule\n\nKeep it short.\n") {
  return "---\n" + front_matter + "---\n\n" + body;
}

// A repository built by hand: documents are parsed as check would parse them,
// and their standards are the ones loaded, after `suite_standards`.
class Scan {
public:
  // As check --all keeps it: the text, and its one document when that is a mapping.
  Scan& config(std::string text) {
    // Only the first document is read, and its tree is kept only when it is a mapping. An
    // unreadable configuration such as `suite: [` therefore leaves config_tree unset, while
    // config_text still holds the text.
    if (auto documents = yaml::read_documents(text, true);
        documents && !documents->empty() && documents->front().kind == yaml::NodeKind::mapping) {
      m_scan.config_tree = std::move(documents->front());
    }
    m_scan.config_text = std::move(text);
    return *this;
  }

  Scan& pattern(std::string pattern, std::size_t matches) {
    // Unlike default_pattern, this passes false and the pattern's own position in the list.
    // `matches` is the file count the scan would have found, and a 0 is what raises the "matches
    // no file" warnings below.
    m_scan.patterns.push_back({std::move(pattern), false, m_scan.patterns.size(), matches, {}});
    return *this;
  }

  Scan& default_pattern(std::size_t matches, std::vector<std::string> unmatched_files = {}) {
    // Passes true and index 0, and carries the files under the default folder that the pattern
    // does not read. Each of those gets its own warning at 1:1 of that file.
    m_scan.patterns.push_back(
        {"docs/quillstead/**/*.md", true, 0, matches, std::move(unmatched_files)});
    return *this;
  }

  Scan& document(std::string path, std::string text) {
    // A document whose standard fails to parse is still recorded, with no standard. Warnings about
    // it, such as b.md's `ID` key, can therefore still be reported.
    auto standard = parse_standard(text, path);
    ScannedDocument document{std::move(path), std::move(text), std::nullopt};
    if (standard) {
      // Parsed standards join the list in the order the documents are added. That order decides
      // which must-read standards fit first in the answer-size cases.
      m_scan.standards.push_back(*standard);
      document.standard = std::move(*standard);
    }
    m_scan.documents.push_back(std::move(document));
    return *this;
  }

  Scan& session_index() {
    m_scan.session_index = true;
    return *this;
  }

  Scan& suite_standard(Standard standard) {
    // Inserting at the front puts suite standards before every document's standard, whatever the
    // call order. They therefore come first in the answer, as `cat` does in the answer-size cases.
    m_scan.standards.insert(m_scan.standards.begin(), std::move(standard));
    return *this;
  }

  // The implicit conversion copies the built scan, so a chained Scan() can stand where a Case
  // needs a RepositoryScan.
  operator RepositoryScan() const { return m_scan; }

private:
  RepositoryScan m_scan;
};

struct Case {
  std::string name;
  RepositoryScan scan;
  std::vector<Expected> expected;
};

// Each case is checked on its own, with its name printed on failure. One failing case does not
// stop the rest.
void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(warnings_of(c.scan), c.expected) << c.name;
  }
}

// Raises no warning: every keyword, the multi-byte one included, begins and ends with word
// characters, and the path glob compiles.
const std::string k_clean = standard_text("id: a\ntitle: A\nkeywords: [rename, api key, "
                                          "\xC3\xA9t\xC3\xA9]\npaths: [\"src/**/*.ts\"]\n");

TEST(CollectWarnings, repositories_without_mistakes_give_none) {
  // As the case names say, a pattern that does not compile and a configuration that does not read
  // raise no warning here. The same holds for a heading indented by three spaces, a `## Rule `
  // heading with a trailing space and CRLF line ends, and `## Rules` inside the front matter.
  expect_cases({
      {"a clean document under its pattern",
       Scan()
           .config("version: 1\nsuites: [recommended@1]\nstandards: [docs/quillstead/**/*.md]\n"
                   "adapters:\n  claude-code: true\n  codex: false\nreinject-after-prompts: 3\n"
                   "keyword-forms: inflected\nsession-index: true\n")
           .session_index()
           .pattern("docs/quillstead/**/*.md", 1)
           .document("docs/quillstead/a.md", k_clean),
       {}},
      {"no configuration and no standards folder", Scan().default_pattern(0), {}},
      {"a default folder that holds standards",
       Scan().default_pattern(1).document("a.md", k_clean),
       {}},
      {"a pattern that does not compile is left to its error",
       Scan().config("version: 1\nstandards: [docs/***.md]\n").pattern("docs/***.md", 0),
       {}},
      {"a configuration that does not read is left to its error",
       Scan().config("version: 1\nsuite: [\n"),
       {}},
      {"an indented heading and carriage returns still make a Rule heading",
       Scan()
           .document("a.md", standard_text("id: a\ntitle: A\n", "   ## Rule\n\nShort.\n"))
           .document("b.md", "---\r\nid: b\r\ntitle: B\r\n---\r\n\r\n## Rule \r\n\r\nShort.\r\n"),
       {}},
      {"a marker inside the front matter is not the one the section is read from",
       Scan().document("a.md", standard_text("id: a\ntitle: \"## Rules\"\n")),
       {}},
  });
}

TEST(CollectWarnings, configuration_mistakes_are_placed_at_their_key) {
  expect_cases({
      {"misspelt keys drop the settings they were meant for",
       Scan().config("version: 1\nsuite: [recommended@1]\nstandard: [docs/**/*.md]\n"
                     "Reinject_After_Prompts: 2\nowner: me\nkeyword_forms: inflected\n"
                     "session-indexes: true\n"),
       {{"quillstead.yaml", 2, 1, "unknown key `suite` is ignored; did you mean `suites`?"},
        {"quillstead.yaml", 3, 1, "unknown key `standard` is ignored; did you mean `standards`?"},
        {"quillstead.yaml", 4, 1,
         "unknown key `Reinject_After_Prompts` is ignored; did you mean "
         "`reinject-after-prompts`?"},
        {"quillstead.yaml", 5, 1, "unknown key `owner` is ignored"},
        {"quillstead.yaml", 6, 1,
         "unknown key `keyword_forms` is ignored; did you mean `keyword-forms`?"},
        {"quillstead.yaml", 7, 1,
         "unknown key `session-indexes` is ignored; did you mean `session-index`?"}}},
      {"unknown tools under adapters",
       Scan().config("version: 1\nadapters:\n  claude-code: true\n  codx: true\n"
                     "  cursor: false\n"),
       {{"quillstead.yaml", 4, 3, "unknown tool `codx` under `adapters`; did you mean `codex`?"},
        {"quillstead.yaml", 5, 3, "unknown tool `cursor` under `adapters`"}}},
      {"patterns that match nothing, in block and flow lists",
       Scan()
           .config("version: 1\nstandards:\n  - docs/quillstead/**/*.md\n"
                   "  - \"docs/standrds/**/*.md\"\n")
           .pattern("docs/quillstead/**/*.md", 3)
           .pattern("docs/standrds/**/*.md", 0),
       {{"quillstead.yaml", 4, 5, "standards pattern `docs/standrds/**/*.md` matches no file"}}},
      {"a flow list",
       Scan()
           .config("version: 1\nstandards: [a/*.md, b/*.md]\n")
           .pattern("a/*.md", 1)
           .pattern("b/*.md", 0),
       {{"quillstead.yaml", 2, 21, "standards pattern `b/*.md` matches no file"}}},
      {"files in the default folder that the default pattern does not read",
       Scan().default_pattern(0, {"docs/quillstead/naming.markdown", "docs/quillstead/x/A.MD"}),
       {{"docs/quillstead/naming.markdown", 1, 1,
         "`docs/quillstead/naming.markdown` is not read: the default standards pattern "
         "`docs/quillstead/**/*.md` reads only `.md` files"},
        {"docs/quillstead/x/A.MD", 1, 1,
         "`docs/quillstead/x/A.MD` is not read: the default standards pattern "
         "`docs/quillstead/**/*.md` reads only `.md` files"}}},
  });
}

TEST(CollectWarnings, document_mistakes_are_placed_in_the_file) {
  expect_cases({
      {"unknown front-matter keys, also where they caused the document's error",
       Scan()
           .document("a.md", standard_text("id: a\ntitle: A\nmust_read: true\nowner: me\n"))
           .document("b.md", standard_text("ID: b\ntitle: B\n")),
       {{"a.md", 4, 1,
         "unknown front-matter key `must_read` is ignored; did you mean `must-read`?"},
        {"a.md", 5, 1, "unknown front-matter key `owner` is ignored"},
        {"b.md", 2, 1, "unknown front-matter key `ID` is ignored; did you mean `id`?"}}},
      {"keywords that cannot match on their own",
       Scan().document("a.md", standard_text("id: a\ntitle: A\nkeywords:\n  - c++\n  - .net\n"
                                             "  - (x)\n  - \"\"\n  - rename\n  - \"\xC2\xAByes\"\n"
                                             "  - \xC3\xA9t\xC3\xA9\n")),
       {{"a.md", 5, 5,
         "keyword `c++` ends with `+`, so it matches only right before a letter, digit or `_`, "
         "never on its own"},
        {"a.md", 6, 5,
         "keyword `.net` starts with `.`, so it matches only right after a letter, digit or `_`, "
         "never on its own"},
        {"a.md", 7, 5,
         "keyword `(x)` starts with `(` and ends with `)`, so it matches only between letters, "
         "digits or `_`, never on its own"},
        {"a.md", 8, 5, "an empty keyword matches every prompt with a word in it; remove it"},
        {"a.md", 10, 5,
         "keyword `\xC2\xAByes` starts with `\xC2\xAB`, so it matches only right after a letter, "
         "digit or `_`, never on its own"}}},
      {"path globs that do not compile",
       Scan().document("a.md",
                       standard_text("id: a\ntitle: A\npaths: [src/**, \"src/***\", \"[a\"]\n")),
       {{"a.md", 4, 17,
         "path glob `src/***` never matches: wildcards are either regular `*` or recursive `**`"},
        {"a.md", 4, 28, "path glob `[a` never matches: invalid range pattern"}}},
      {"a Rule section read from another heading or a sentence",
       Scan()
           .document("a.md", standard_text("id: a\ntitle: A\n", "### Rule\n\nShort.\n"))
           .document("b.md", standard_text("id: b\ntitle: B\n", "## Rules\n\nShort.\n"))
           .document("c.md", standard_text("id: c\ntitle: C\n", "Intro, see ## Rule below.\n\n"
                                                                "## Rule\n\nShort.\n"))
           .document("d.md", "---\r\nid: d\r\ntitle: D\r\n---\r\n\r\n## Rule:\r\nShort.\r\n"),
       {{"a.md", 6, 2,
         "the Rule section is read from the heading `### Rule`; did you mean `## "
         "Rule`?"},
        {"b.md", 6, 1,
         "the Rule section is read from the heading `## Rules`; did you mean `## "
         "Rule`?"},
        {"c.md", 6, 12,
         "the Rule section is read from `## Rule` inside a line of text; put the heading `## "
         "Rule` on a line of its own"},
        {"d.md", 6, 1,
         "the Rule section is read from the heading `## Rule:`; did you mean `## "
         "Rule`?"}}},
  });
}

// A must-read standard document whose rule is `size` characters long.
std::string must_read_text(const std::string& id, std::size_t size, const std::string& extra = "") {
  return standard_text("id: " + id + "\ntitle: T\nmust-read: true\n" + extra,
                       "## Rule\n\n" + std::string(size, 'x') + "\n");
}

TEST(CollectWarnings, answers_over_the_agents_limit) {
  // An answer opens with "Relevant project standard(s):\n" (30 characters),
  // then each standard is "- {id}: {rule}", after a line feed from the second on.
  expect_cases({
      {"must-read standards that do not fit together at session start",
       Scan()
           .document("m0.md", must_read_text("m0", 9000))
           .document("m1.md", must_read_text("m1", 3000, "supersedes: [m0]\n"))
           .document("m2.md", must_read_text("m2", 3000))
           .document("m3.md", must_read_text("m3", 3000))
           .document("m4.md", must_read_text("m4", 3000))
           .document("m5.md", must_read_text("m5", 3000)),
       {{"m4.md", 4, 1,
         "the must-read standards make a 15,064-character answer at session start, over the "
         "agents' 10,000-character limit, so `m4` and 1 more are left out"}}},
      {"one left out, with a catalog standard before it",
       Scan()
           .suite_standard(
               Standard{"cat", "Cat", {}, true, {}, {}, std::string(5000, 'x'), {}, {}, {}})
           .document("m1.md", must_read_text("m1", 5000)),
       {{"m1.md", 4, 1,
         "the must-read standards make a 10,044-character answer at session start, over the "
         "agents' 10,000-character limit, so `m1` is left out"}}},
      {"a session index cut after two of its entries, placed at its key",
       // 9,036 of must-read, 377 for the heading and the first entry, then 307 each.
       Scan()
           .config("version: 1\nsession-index: true\n")
           .session_index()
           .document("m0.md", must_read_text("m0", 9000))
           .document("i0.md", standard_text("id: i0\ntitle: " + std::string(300, 't') + "\n"))
           .document("i1.md", standard_text("id: i1\ntitle: " + std::string(300, 't') + "\n"))
           .document("i2.md", standard_text("id: i2\ntitle: " + std::string(300, 't') + "\n"))
           .document("i3.md", standard_text("id: i3\ntitle: " + std::string(300, 't') + "\n"))
           .document("i4.md", standard_text("id: i4\ntitle: " + std::string(300, 't') + "\n")),
       {{"quillstead.yaml", 2, 1,
         "the session index makes the answer at session start 10,641 characters long, over the "
         "agents' 10,000-character limit, so `i2` and 2 more are left out of it"}}},
      {"a session index that fits, or left out whole behind must-read standards that do not",
       Scan()
           .config("version: 1\nsession-index: true\n")
           .session_index()
           .document("m0.md", must_read_text("m0", 9000))
           .document("m1.md", must_read_text("m1", 3000))
           .document("i0.md", standard_text("id: i0\ntitle: I\n")),
       {{"m1.md", 4, 1,
         "the must-read standards make a 12,043-character answer at session start, over the "
         "agents' 10,000-character limit, so `m1` is left out"}}},
      {"a rule that fits exactly, and one that cannot fit on its own",
       Scan()
           .document("fits.md", standard_text("id: fits\ntitle: T\n",
                                              "## Rule\n\n" + std::string(9962, 'x') + "\n"))
           .document("big.md", standard_text("id: big\ntitle: T\n",
                                             "Intro.\n\n## Rule\n\n" + std::string(9964, 'x'))),
       {{"big.md", 8, 1,
         "the rule of `big` makes a 10,001-character answer on its own, over the agents' "
         "10,000-character limit, so agents never receive it; shorten its Rule section"}}},
  });
}

// Configuration warnings come first, then documents in the order they were added (b.md before
// a.md). Each file's warnings run by line, then column.
TEST(CollectWarnings, every_mistake_at_once_in_file_order) {
  const RepositoryScan scan =
      Scan()
          .config("version: 1\nstandards: [docs/quillstead/**/*.md, docs/old/*.md]\n"
                  "adapters: {claude: true}\nsuite: [recommended@1]\n")
          .pattern("docs/quillstead/**/*.md", 2)
          .pattern("docs/old/*.md", 0)
          .document("docs/quillstead/b.md",
                    standard_text("id: b\ntitle: B\nkeywords: [c++]\nmust_read: true\n",
                                  "## Rules\n\nShort.\n"))
          .document("docs/quillstead/a.md",
                    must_read_text("a", 10'000, "paths: [\"***\"]\nrelates_to: []\n"));
  // b.md is not must-read, because `must_read` is misspelt, so only a counts. 30 + `- a: ` (5) +
  // 10,000 gives 10,035, both as the session-start total and for the rule alone.
  EXPECT_EQ(
      warnings_of(scan),
      (std::vector<Expected>{
          {"quillstead.yaml", 2, 38, "standards pattern `docs/old/*.md` matches no file"},
          {"quillstead.yaml", 3, 12,
           "unknown tool `claude` under `adapters`; did you mean `claude-code`?"},
          {"quillstead.yaml", 4, 1, "unknown key `suite` is ignored; did you mean `suites`?"},
          {"docs/quillstead/b.md", 4, 12,
           "keyword `c++` ends with `+`, so it matches only right before a letter, digit or "
           "`_`, never on its own"},
          {"docs/quillstead/b.md", 5, 1,
           "unknown front-matter key `must_read` is ignored; did you mean `must-read`?"},
          {"docs/quillstead/b.md", 8, 1,
           "the Rule section is read from the heading `## Rules`; did you mean `## Rule`?"},
          {"docs/quillstead/a.md", 4, 1,
           "the must-read standards make a 10,035-character answer at session start, over the "
           "agents' 10,000-character limit, so `a` is left out"},
          {"docs/quillstead/a.md", 5, 9,
           "path glob `***` never matches: wildcards are either regular `*` or recursive `**`"},
          {"docs/quillstead/a.md", 6, 1,
           "unknown front-matter key `relates_to` is ignored; did you mean `relates-to`?"},
          {"docs/quillstead/a.md", 9, 1,
           "the rule of `a` makes a 10,035-character answer on its own, over the agents' "
           "10,000-character limit, so agents never receive it; shorten its Rule section"},
      }));
}

// Paths come back relative to the root, with the folder as prefix, in path order. Dot-files and
// everything under dot-directories are skipped, as are files outside the folder. A missing folder
// gives an empty list.
TEST(FolderFiles, lists_files_below_the_folder_but_not_hidden_ones) {
  const test_support::TempDir root;
  root.write("docs/quillstead/b.markdown", "");
  root.write("docs/quillstead/a/notes.txt", "");
  root.write("docs/quillstead/.gitkeep", "");
  root.write("docs/quillstead/.drafts/x.md", "");
  root.write("docs/other.md", "");
  EXPECT_EQ(
      folder_files(root.path(), "docs/quillstead"),
      (std::vector<std::string>{"docs/quillstead/a/notes.txt", "docs/quillstead/b.markdown"}));
  EXPECT_TRUE(folder_files(root.path(), "absent").empty());
}

} // namespace
} // namespace quillstead::diagnostics
