/*
 * Tests find_repository_root on folder trees built fresh in a TempDir for each case. make_entry
 * turns each entry string into a folder, a symbolic link or a small file. under maps a path
 * relative to the temporary folder to a full one, so the start and expected folders compare as
 * whole paths. The first test checks which folder is chosen and whether it lies in a work tree.
 * The second runs only as root: it hands some entries to uid 65534 and checks which ones are
 * refused and the exact message given.
 */
#include "repository_root.hpp"
#include "temp_dir.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using quillstead::find_repository_root;
using quillstead::test_support::TempDir;

namespace {

// One row of the first table: the entries to create, the folder to start from, and the expected
// root and work-tree flag, all relative to the temporary folder.
struct RootCase {
  const char* name;
  // "dir/" makes a folder, "name -> target" a symbolic link, anything else a file.
  std::vector<std::string> entries;
  const char* start;
  const char* expected_root;
  bool in_work_tree;
};

void make_entry(const TempDir& repo, const std::string& entry) {
  // The separator is four characters long, so the target starts at arrow + 4. For
  // `pkg/quillstead.yaml -> missing.yaml` the link is `pkg/quillstead.yaml` and its target is
  // `missing.yaml`.
  const std::size_t arrow = entry.find(" -> ");
  if (arrow != std::string::npos) {
    const fs::path link = repo / entry.substr(0, arrow);
    // The link's folder may not exist yet, because entries are made in list order and a link can
    // name a folder no earlier entry created.
    fs::create_directories(link.parent_path());
    // The target is stored as written, so a relative target resolves from the link's own folder
    // and can be left dangling on purpose.
    fs::create_symlink(entry.substr(arrow + 4), link);
  } else if (entry.ends_with('/')) {
    fs::create_directories(repo / entry);
  } else {
    // Every plain file gets the same short body, including a `.git` file.
    repo.write(entry, "version: 1\n");
  }
}

fs::path under(const TempDir& repo, const std::string& relative) {
  // An empty relative path gives the folder itself. Appending an empty path with std::filesystem
  // adds a trailing separator, and `x/` does not compare equal to `x`.
  return relative.empty() ? repo.path() : repo / relative;
}

TEST(FindRepositoryRoot, stops_at_the_nearest_configuration_within_the_work_tree) {
  const RootCase cases[] = {
      {"no work tree: a configuration above is not used",
       {"quillstead.yaml", "a/b/"},
       "a/b",
       "a/b",
       false},
      {"no work tree, configuration here", {"a/quillstead.yaml"}, "a", "a", false},
      {"work tree without configuration: its top", {".git/", "src/deep/"}, "src/deep", "", true},
      {"started at the top of the work tree", {".git/"}, "", "", true},
      {"configuration at the top", {".git/", "quillstead.yaml", "src/"}, "src", "", true},
      {"configuration in a parent inside the work tree",
       {".git/", "pkg/quillstead.yaml", "pkg/src/"},
       "pkg/src",
       "pkg",
       true},
      {"the nearest configuration wins",
       {".git/", "quillstead.yaml", "pkg/quillstead.yaml", "pkg/src/"},
       "pkg/src",
       "pkg",
       true},
      {"configuration above the work tree is ignored",
       {"quillstead.yaml", "repo/.git/", "repo/src/"},
       "repo/src",
       "repo",
       true},
      {"nested work tree (submodule) without configuration",
       {".git/", "quillstead.yaml", "sub/.git/", "sub/src/"},
       "sub/src",
       "sub",
       true},
      {"a .git file marks a work tree too",
       {".git/", "quillstead.yaml", "sub/.git", "sub/src/"},
       "sub/src",
       "sub",
       true},
      {"a dangling link named quillstead.yaml still marks the root",
       {".git/", "quillstead.yaml", "pkg/quillstead.yaml -> missing.yaml", "pkg/src/"},
       "pkg/src",
       "pkg",
       true},
  };
  for (const RootCase& c : cases) {
    // A fresh TempDir for each case keeps the trees of different rows apart.
    TempDir repo;
    for (const std::string& entry : c.entries) {
      make_entry(repo, entry);
    }
    const auto root = find_repository_root(under(repo, c.start));
    // gtest evaluates the streamed message only when the assertion fails, so root.error() is read
    // only when there is an error.
    ASSERT_TRUE(root) << c.name << ": " << root.error().message;
    EXPECT_EQ(root->folder, under(repo, c.expected_root)) << c.name;
    EXPECT_EQ(root->in_work_tree, c.in_work_tree) << c.name;
  }
}

// Entries handed to the user nobody are another user's when the tests run as
// root: only the `.git` that ends the search and the root's quillstead.yaml
// are used, so only those are refused.
TEST(FindRepositoryRoot, refuses_the_entries_it_would_use_when_another_user_owns_them) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "handing files to another user needs root";
  }
  // The uid that the expected message names as nobody.
  constexpr unsigned k_nobody = 65534;
  struct OwnerCase {
    const char* name;
    std::vector<std::string> entries;
    std::vector<std::string> handed_to_nobody;
    const char* start;
    const char* refused; // the path the message names, or "" when the search succeeds
    const char* expected_root;
    bool through_link = false; // the refused entry is a link to what the other user owns
  };
  // In the link row only the folder theirs is handed over, while the link .git stays root's, so
  // the message says it leads to another user's folder. In the last row the start folder itself
  // belongs to nobody, and the search still reaches the top of the temporary folder.
  const OwnerCase cases[] = {
      {"a .git of another user above", {".git/", "src/"}, {".git"}, "src", ".git", ""},
      {"a .git file of another user", {".git", "src/"}, {".git"}, "src", ".git", ""},
      {"a .git that links to another user's folder",
       {"theirs/", ".git -> theirs", "src/"},
       {"theirs"},
       "src",
       ".git",
       "",
       true},
      {"the configuration of the root, in a work tree",
       {".git/", "pkg/quillstead.yaml", "pkg/src/"},
       {"pkg/quillstead.yaml"},
       "pkg/src",
       "pkg/quillstead.yaml",
       ""},
      {"the configuration here, in no work tree",
       {"quillstead.yaml"},
       {"quillstead.yaml"},
       "",
       "quillstead.yaml",
       ""},
      {"a configuration above, in no work tree, is not used",
       {"quillstead.yaml", "mine/"},
       {"quillstead.yaml"},
       "mine",
       "",
       "mine"},
      {"a configuration past the nearest one is not used",
       {".git/", "quillstead.yaml", "pkg/quillstead.yaml", "pkg/src/"},
       {"quillstead.yaml"},
       "pkg/src",
       "",
       "pkg"},
      {"another user's folders on the way are not entries it uses",
       {".git/", "theirs/src/"},
       {"theirs", "theirs/src"},
       "theirs/src",
       "",
       ""},
  };
  for (const OwnerCase& c : cases) {
    TempDir repo;
    for (const std::string& entry : c.entries) {
      make_entry(repo, entry);
    }
    for (const std::string& handed : c.handed_to_nobody) {
      // lchown changes the entry itself and not what a link points to. Handing over theirs rather
      // than .git is what makes the link row depend on the target's owner. A nonzero return stops
      // the test before the search runs.
      ASSERT_EQ(::lchown((repo / handed).c_str(), k_nobody, k_nobody), 0) << handed;
    }
    const auto root = find_repository_root(under(repo, c.start));
    if (*c.refused == '\0') {
      ASSERT_TRUE(root) << c.name << ": " << root.error().message;
      EXPECT_EQ(root->folder, under(repo, c.expected_root)) << c.name;
      // Rows that succeed check only the chosen folder. The work-tree flag is covered by the first
      // test.
      continue;
    }
    ASSERT_FALSE(root) << c.name;
    // The two wordings differ only before ` to another user`, because a link is described by the
    // folder it leads to.
    const std::string link_or_file =
        c.through_link ? "` leads to a folder that belongs" : "` belongs";
    // The message names the refused entry by its full path, which is the temporary folder joined
    // with c.refused.
    EXPECT_EQ(root.error().message,
              "`" + (repo / c.refused).string() + link_or_file +
                  " to another user, nobody (uid 65534), so it is not used; if you trust it, "
                  "take ownership of it (chown) or run quillstead as that user")
        << c.name;
  }
}

} // namespace
