/*
 * Tests the glob walk by building small trees in a temporary directory, running start_walk on a
 * root and a pattern, and comparing what it yields with an exact ordered list. The fixture's walk
 * helper drains the walk to its end. It shortens each path under the root to a relative one and
 * turns each failure into an "error: " string. Expected lists therefore mix paths and errors in
 * the order the walk met them. Cases cover ordering, literal look-ups, wildcards, recursive
 * components, symbolic links and cycles, over-long paths, literal roots and syntax error
 * positions.
 */
#include "long_path_dir.hpp"
#include "temp_dir.hpp"
#include "util/glob_walk.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using quillstead::glob::start_walk;
using quillstead::test_support::TempDir;

namespace {

// The pattern most cases use: any .md name at any depth under docs/quillstead, including directly
// inside it, as a.md in the first test shows.
constexpr const char* k_default_pattern = "docs/quillstead/**/*.md";

class GlobWalkTree : public ::testing::Test {
protected:
  // Every file holds the same short text, because these tests only look at which paths are
  // yielded, never at contents.
  void make_file(const std::string& relative) { m_dir.write(relative, "text\n"); }

  void make_dir(const std::string& relative) { fs::create_directories(m_root / relative); }

  // Parent directories are made first. The target is stored as given, so a relative target such as
  // "../../elsewhere" resolves from the link's own directory.
  void make_link(const std::string& relative, const std::string& target) {
    fs::create_directories((m_root / relative).parent_path());
    fs::create_directory_symlink(target, m_root / relative);
  }

  // Each result as a path relative to `root`, or "error: " and the message.
  std::vector<std::string> walk(const fs::path& root, const std::string& pattern) {
    // A walk that cannot start, such as one with bad pattern syntax, becomes a single "start
    // error: " entry, so the caller compares it like any other result.
    auto walk = start_walk(root, pattern);
    if (!walk) {
      return {"start error: " + walk.error().message};
    }
    std::vector<std::string> found;
    const std::string prefix = root.native() + "/";
    while (auto next = walk->next()) {
      // An error entry does not end the loop; next() is called again, so each error sits between
      // the paths found before and after it.
      if (!*next) {
        found.push_back("error: " + next->error().message);
        continue;
      }
      std::string path = next->value().native();
      // rfind from position 0 only tests whether path starts with prefix.
      if (path.rfind(prefix, 0) == 0) {
        path.erase(0, prefix.size());
      }
      found.push_back(path);
    }
    return found;
  }

  std::vector<std::string> walk(const std::string& pattern) { return walk(m_root, pattern); }

  TempDir m_dir;
  // Members are built in declaration order, so m_root can read m_dir's path only because m_dir is
  // declared first.
  const fs::path m_root = m_dir.path();
};

using Paths = std::vector<std::string>;

} // namespace

// Names sort by bytes, so ".hidden.md" comes before "B.md", which comes before "a.md". The
// directory b sorts before b.md because it is a prefix of it, and everything below b comes out
// before b.md. Hidden names match *, while notes.txt, docs/other and the top-level a.md do not
// match.
TEST_F(GlobWalkTree, default_pattern_goes_depth_first_in_byte_order) {
  make_file("docs/quillstead/b.md");
  make_file("docs/quillstead/b/c.md");
  make_file("docs/quillstead/a.md");
  make_file("docs/quillstead/B.md");
  make_file("docs/quillstead/.hidden.md");
  make_file("docs/quillstead/notes.txt");
  make_file("docs/quillstead/b/deeper/d.md");
  make_file("docs/other/x.md");
  make_file("a.md");

  EXPECT_EQ(
      walk(k_default_pattern),
      (Paths{"docs/quillstead/.hidden.md", "docs/quillstead/B.md", "docs/quillstead/a.md",
             "docs/quillstead/b/c.md", "docs/quillstead/b/deeper/d.md", "docs/quillstead/b.md"}));
}

// A directory named notes.md matches *.md and is yielded itself. The ** before it then carries the
// walk on into it.
TEST_F(GlobWalkTree, a_directory_matching_the_last_component_is_yielded) {
  make_dir("docs/quillstead/notes.md");
  make_file("docs/quillstead/notes.md/inner.md");
  EXPECT_EQ(walk(k_default_pattern),
            (Paths{"docs/quillstead/notes.md", "docs/quillstead/notes.md/inner.md"}));
}

// A missing docs/quillstead, a tree holding only docs/readme.md, and a root that does not exist
// all give an empty list, not an error.
TEST_F(GlobWalkTree, missing_directories_give_nothing_and_no_error) {
  EXPECT_EQ(walk(k_default_pattern), Paths{});
  make_file("docs/readme.md");
  EXPECT_EQ(walk(k_default_pattern), Paths{});
  EXPECT_EQ(walk(m_root / "absent", "*.md"), Paths{});
}

TEST_F(GlobWalkTree, literal_components_are_looked_up_without_listing) {
  // Running as root would let the listing succeed, so the expected error could never appear.
  if (::geteuid() == 0) {
    GTEST_SKIP() << "permissions do not stop the superuser from listing";
  }
  make_file("docs/quillstead/a.md");
  make_file("docs/unlisted.md");
  fs::permissions(m_root / "docs", fs::perms::owner_exec); // searchable, not listable
  // Both docs and quillstead are literal names, so the walk reaches a.md by name even though docs
  // cannot be listed. The * in the next pattern has to list docs, so that walk fails with the
  // system's permission error instead.
  EXPECT_EQ(walk(k_default_pattern), Paths{"docs/quillstead/a.md"});
  const std::string docs = (m_root / "docs").native();
  EXPECT_EQ(walk("docs/*/a.md"), Paths{"error: attempting to read `" + docs +
                                       "` resulted in an error: Permission denied (os error 13)"});
}

// Past PATH_MAX the system cannot tell whether a path exists: the walk says so
// instead of finding nothing, whether the root itself or a literal look-up on
// the way is too long.
TEST_F(GlobWalkTree, paths_longer_than_path_max_are_reported_not_skipped) {
  // deep_path() serves as a root longer than PATH_MAX, and top() as a short ancestor of it.
  const quillstead::test_support::LongPathDir dir;
  dir.write("docs/quillstead/a.md", "text\n");
  const std::string too_long = "` resulted in an error: File name too long (os error 36)";
  const fs::path& deep = dir.deep_path();
  // A wildcard pattern and a fully literal one must both report the over-long root, rather than
  // treat it as absent.
  for (const char* pattern : {k_default_pattern, "docs/quillstead/a.md"}) {
    EXPECT_EQ(walk(deep, pattern), Paths{"error: attempting to read `" + deep.native() + too_long})
        << pattern;
  }
  const fs::path top = dir.top().path();
  // Starting from the short top keeps the root usable, so the failure comes from a literal look-up
  // partway down. Only the message's start and ending are checked, not which component failed.
  const Paths found = walk(top, (deep.lexically_relative(top) / "docs/quillstead/a.md").native());
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found[0].rfind("error: attempting to read `" + top.native() + "/", 0), 0U) << found[0];
  EXPECT_TRUE(found[0].ends_with(too_long)) << found[0];
}

TEST_F(GlobWalkTree, literal_lookups_find_files_and_dangling_links) {
  make_file("docs/a.md");
  fs::create_symlink("missing-target", m_root / "docs/dangling.md");
  // A dangling link still counts as found by a literal look-up. "." and ".." stay as written in
  // the result instead of being collapsed.
  EXPECT_EQ(walk("docs/a.md"), Paths{"docs/a.md"});
  EXPECT_EQ(walk("docs/dangling.md"), Paths{"docs/dangling.md"});
  EXPECT_EQ(walk("docs/absent.md"), Paths{});
  EXPECT_EQ(walk("docs/./a.md"), Paths{"docs/./a.md"});
  EXPECT_EQ(walk("docs/../docs/a.md"), Paths{"docs/../docs/a.md"});
}

TEST_F(GlobWalkTree, wildcards_match_within_one_name) {
  make_file("src/a.rs");
  make_file("src/sub/b.rs");
  make_file("src/c.txt");
  EXPECT_EQ(walk("src/*.rs"), Paths{"src/a.rs"});
  EXPECT_EQ(walk("*/?.rs"), Paths{"src/a.rs"});
  // [!a]* rejects names starting with a and accepts the directory sub as well as files. Byte order
  // puts c.txt before sub.
  EXPECT_EQ(walk("src/[!a]*"), (Paths{"src/c.txt", "src/sub"}));
  EXPECT_EQ(walk("**/*.rs"), (Paths{"src/a.rs", "src/sub/b.rs"}));
}

TEST_F(GlobWalkTree, a_final_recursive_component_yields_the_directory_and_those_below) {
  make_file("docs/a.md");
  make_file("docs/sub/b.md");
  make_file("docs/sub/deeper/c.md");
  // A final ** yields directories only, starting with docs itself. Doubling it yields each
  // directory once, and after a file it yields nothing.
  EXPECT_EQ(walk("docs/**"), (Paths{"docs", "docs/sub", "docs/sub/deeper"}));
  EXPECT_EQ(walk("docs/**/**"), (Paths{"docs", "docs/sub", "docs/sub/deeper"}));
  EXPECT_EQ(walk("d*/**"), (Paths{"docs", "docs/sub", "docs/sub/deeper"}));
  EXPECT_EQ(walk("docs/a.md/**"), Paths{});
}

TEST_F(GlobWalkTree, a_trailing_slash_keeps_only_directories) {
  make_file("docs/a.md");
  make_file("docs/sub/b.md");
  // The trailing slash drops the file a.md even though * matches it.
  EXPECT_EQ(walk("docs/*/"), Paths{"docs/sub"});
}

TEST_F(GlobWalkTree, names_that_are_not_utf8_never_match_wildcards) {
  make_file("docs/\xff.md");
  make_file("docs/a.md");
  // The name holding byte 0xff is not valid UTF-8, so it is silently passed over rather than
  // reported.
  EXPECT_EQ(walk("docs/*"), Paths{"docs/a.md"});
}

TEST_F(GlobWalkTree, linked_directories_are_followed) {
  make_file("elsewhere/x.md");
  make_link("docs/quillstead/linked", "../../elsewhere");
  // The result is named through the link, not through the elsewhere directory it points to.
  EXPECT_EQ(walk(k_default_pattern), Paths{"docs/quillstead/linked/x.md"});
}

TEST_F(GlobWalkTree, a_link_cycle_is_reported_instead_of_walked) {
  make_file("docs/quillstead/a.md");
  make_file("docs/quillstead/z.md");
  // loop points at its own directory and up at docs, so under ** each leads back to a directory
  // already on the way down. Each is reported where it is met, and the walk goes on to z.md.
  make_link("docs/quillstead/loop", ".");
  make_link("docs/quillstead/up", "..");
  const std::string base = (m_root / "docs/quillstead").native();
  EXPECT_EQ(walk(k_default_pattern),
            (Paths{"docs/quillstead/a.md",
                   "error: attempting to read `" + base +
                       "/loop` resulted in an error: Too many levels of symbolic links (os "
                       "error 40)",
                   // "up" is docs itself, not yet walked; its "quillstead" is the cycle.
                   "error: attempting to read `" + base +
                       "/up/quillstead` resulted in an error: Too many levels of symbolic "
                       "links (os error 40)",
                   "docs/quillstead/z.md"}));
}

TEST_F(GlobWalkTree, a_link_back_is_followed_when_the_pattern_bounds_the_depth) {
  make_file("docs/a.md");
  make_link("docs/self", ".");
  // Without **, the pattern's depth is fixed, so the link to docs itself is entered exactly once
  // and gives self/a.md.
  EXPECT_EQ(walk("docs/*/*.md"), Paths{"docs/self/a.md"});
}

TEST_F(GlobWalkTree, root_characters_are_literal) {
  for (const char* name : {"[x]", "a*b", "q?"}) {
    const fs::path root = m_root / name;
    fs::create_directories(root / "docs/quillstead");
    std::ofstream(root / "docs/quillstead/a.md") << "text\n";
    // Root names containing [, * and ? must be taken literally, not as patterns.
    EXPECT_EQ(walk(root, k_default_pattern), Paths{"docs/quillstead/a.md"}) << name;
  }
}

TEST_F(GlobWalkTree, an_absolute_pattern_ignores_the_root) {
  make_file("docs/a.md");
  const std::string pattern = (m_root / "docs/*.md").native();
  // The absolute pattern is used whole, so the bogus root is never read. The result stays absolute
  // because it does not start with that root.
  EXPECT_EQ(walk("/nonexistent-root", pattern), Paths{(m_root / "docs/a.md").native()});
}

// Positions count characters over root, one joining slash and pattern as one string. A root of
// /repo/ gives the same 13 as /repo, so its trailing slash is not counted twice. é counts as one
// character although UTF-8 stores it in two bytes. An empty root, or an absolute pattern, leaves
// the pattern's own offset of 7.
TEST(GlobWalk, syntax_errors_count_characters_of_root_and_pattern) {
  const std::string message = "wildcards are either regular `*` or recursive `**`";
  struct Case {
    fs::path root;
    std::string pattern;
    std::size_t position;
    std::string reason;
  };
  const Case cases[] = {
      {"/repo", "docs/***.md", 13, message},
      {"/repo/", "docs/***.md", 13, message},
      {"/r\u00e9po", "docs/***.md", 13, message},
      {"", "docs/***.md", 7, message},
      {"/repo", "/abs/***", 7, message},
      {"/repo", "a**", 6, "recursive wildcards must form a single path component"},
      // The set is whole in the pattern but not within the component "x[a".
      {"/repo", "x[a/b]", 7, "invalid range pattern"},
  };
  for (const Case& c : cases) {
    auto walk = start_walk(c.root, c.pattern);
    ASSERT_FALSE(walk.has_value()) << c.pattern;
    EXPECT_EQ(walk.error().message,
              "Pattern syntax error near position " + std::to_string(c.position) + ": " + c.reason)
        << c.root << " " << c.pattern;
  }
}

TEST_F(GlobWalkTree, the_current_directory_root_gives_bare_relative_paths) {
  make_file("docs/quillstead/a.md");
  make_file("top.md");
  const fs::path previous = fs::current_path();
  // Both walks run before the working directory is put back, so later tests still see the old one.
  // The expected results carry no leading "./".
  fs::current_path(m_root);
  const Paths nested = walk(".", k_default_pattern);
  const Paths top = walk(".", "*.md");
  fs::current_path(previous);
  EXPECT_EQ(nested, Paths{"docs/quillstead/a.md"});
  EXPECT_EQ(top, Paths{"top.md"});
}

TEST_F(GlobWalkTree, several_recursive_components_yield_each_path_once_in_order) {
  // Every "a" could be the one that a component meets, so most files match in
  // many ways; each still comes once, and "a" (a folder) sorts before "b.md".
  std::string folder;
  // Builds a/b.md, a/a/b.md and so on down to six levels of a.
  for (int depth = 1; depth <= 6; ++depth) {
    folder += "a/";
    make_file(folder + "b.md");
  }
  make_file("a/a/z.md");
  const std::string a3 = "a/a/a/";
  struct Case {
    std::string pattern;
    Paths expected;
  };
  // The first pattern needs at least three a levels before b.md, so exactly four files qualify,
  // deepest first. The last case ends in a slash and so keeps directories with at least two a
  // levels.
  const Case cases[] = {
      {"**/a/**/a/**/a/**/b.md", {a3 + "a/a/a/b.md", a3 + "a/a/b.md", a3 + "a/b.md", a3 + "b.md"}},
      {"**/a/*.md",
       {a3 + "a/a/a/b.md", a3 + "a/a/b.md", a3 + "a/b.md", a3 + "b.md", "a/a/b.md", "a/a/z.md",
        "a/b.md"}},
      {"**/a/a/**/z.md", {"a/a/z.md"}},
      {"a/**/**/a/**/", {"a/a", a3, a3 + "a", a3 + "a/a", a3 + "a/a/a"}},
  };
  for (const Case& c : cases) {
    Paths expected = c.expected;
    for (std::string& path : expected) {
      // Expected entries written with a trailing slash, such as a3, lose it here, because yielded
      // paths have none.
      if (path.back() == '/') {
        path.pop_back();
      }
    }
    EXPECT_EQ(walk(c.pattern), expected) << c.pattern;
  }
}

TEST_F(GlobWalkTree, a_fan_out_of_links_enters_each_directory_once) {
  // Three links at each of two levels: nine paths lead to leaf.md.
  for (const char* link : {"l0", "l1", "l2"}) {
    make_link(std::string("docs/quillstead/") + link, "../../shared/one");
    make_link(std::string("shared/one/") + link, "../two");
  }
  make_file("shared/two/leaf.md");
  // leaf.md is reachable by nine paths, but shared/two is walked only once, under the first names
  // in byte order, l0/l0.
  EXPECT_EQ(walk(k_default_pattern), Paths{"docs/quillstead/l0/l0/leaf.md"});
  // A directory reached again is still a result itself; only what is below it
  // is not walked again.
  EXPECT_EQ(walk("docs/quillstead/**/l*/"),
            (Paths{"docs/quillstead/l0", "docs/quillstead/l0/l0", "docs/quillstead/l0/l1",
                   "docs/quillstead/l0/l2", "docs/quillstead/l1", "docs/quillstead/l2"}));
  // Reached again where other components stand, a directory is walked for those.
  EXPECT_EQ(walk("docs/quillstead/**/l2/*/*.md"),
            (Paths{"docs/quillstead/l2/l0/leaf.md", "docs/quillstead/l2/l1/leaf.md",
                   "docs/quillstead/l2/l2/leaf.md"}));

  // A link back to a directory on the way down is still an error, not a skip.
  make_link("shared/two/back", "../../docs/quillstead");
  // The first route into shared/two is l0/l0, so the link back is reported there.
  const std::string first = (m_root / "docs/quillstead/l0/l0").native();
  EXPECT_EQ(walk(k_default_pattern),
            (Paths{"error: attempting to read `" + first +
                       "/back` resulted in an error: Too many levels of symbolic links (os "
                       "error 40)",
                   "docs/quillstead/l0/l0/leaf.md"}));
}
