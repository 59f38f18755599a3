/*
 * Checks file_io::resolve_contained and file_io::is_within. resolve_contained turns a path
 * relative to a repository root into an absolute one, following symbolic links only while they
 * stay inside the root and accepting components that do not exist yet. Failures report a reason,
 * the link that caused them and its target.
 */
#include "temp_dir.hpp"
#include "util/contained_path.hpp"

#include <cerrno>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using quillstead::test_support::TempDir;
namespace file_io = quillstead::file_io;
using Reason = file_io::ContainedPathError::Reason;

TEST(ResolveContained, follows_links_that_stay_inside_and_reports_the_others) {
  TempDir outside;
  TempDir repo;
  // Successful results are compared with the canonical root, since they come back with the root's
  // own links resolved.
  const fs::path top = fs::canonical(repo.path());
  repo.write("shared/settings.json", "{}");
  fs::create_symlink("shared", repo / "linked");
  fs::create_symlink("shared/../shared/settings.json", repo / "inner.json");
  fs::create_symlink(outside.path(), repo / "out");
  fs::create_symlink("missing/x", repo / "dangling");
  repo.write("file", "");

  struct Case {
    const char* relative;
    Reason reason; // system means success here when `expected` is not empty
    std::string expected;
    const char* link = "";
  };
  // Missing components resolve to where they would be. An escaping link reports the canonical
  // outside folder as its target, while a dangling link reports its target text exactly as
  // written, even when more components follow it.
  const Case cases[] = {
      {"new/folder/file", Reason::system, (top / "new/folder/file").string()},
      {"linked/settings.json", Reason::system, (top / "shared/settings.json").string()},
      {"linked/new/file", Reason::system, (top / "shared/new/file").string()},
      {"inner.json", Reason::system, (top / "shared/settings.json").string()},
      {"out/file", Reason::leads_outside, fs::canonical(outside.path()).string(), "out"},
      {"dangling", Reason::dangling, "missing/x", "dangling"},
      {"dangling/deeper", Reason::dangling, "missing/x", "dangling"},
  };
  for (const Case& c : cases) {
    auto resolved = file_io::resolve_contained(repo.path(), c.relative);
    if (c.reason == Reason::system) {
      ASSERT_TRUE(resolved) << c.relative;
      EXPECT_EQ(resolved->string(), c.expected) << c.relative;
    } else {
      ASSERT_FALSE(resolved) << c.relative;
      EXPECT_EQ(resolved.error().reason, c.reason) << c.relative;
      EXPECT_EQ(resolved.error().target.string(), c.expected) << c.relative;
      EXPECT_EQ(resolved.error().link.string(), c.link) << c.relative;
    }
  }
  // Walking through a regular file fails with the system's ENOTDIR and names that file as the
  // link.
  auto through_file = file_io::resolve_contained(repo.path(), "file/x");
  ASSERT_FALSE(through_file);
  EXPECT_EQ(through_file.error().error_number, ENOTDIR);
  EXPECT_EQ(through_file.error().link, "file");
}

TEST(ResolveContained, follows_only_the_links_the_filter_accepts) {
  TempDir repo;
  repo.write("a/settings.json", "{}");
  repo.write("private/config", "");
  fs::create_directories(repo / "b");
  fs::create_symlink("../a/settings.json", repo / "b/settings.json");
  fs::create_symlink("private", repo / "shortcut");
  std::vector<std::pair<fs::path, fs::path>> asked;
  // The filter receives the link and its target both relative to the root: the target
  // "../a/settings.json", written inside b, arrives as "a/settings.json". It accepts only targets
  // whose first component is "a".
  const file_io::LinkFilter only_into_a = [&](const fs::path& link, const fs::path& target) {
    asked.emplace_back(link, target);
    return *target.begin() == "a";
  };

  auto followed = file_io::resolve_contained(repo.path(), "b/settings.json", only_into_a);
  ASSERT_TRUE(followed);
  EXPECT_EQ(*followed, fs::canonical(repo / "a/settings.json"));

  auto refused = file_io::resolve_contained(repo.path(), "shortcut/config", only_into_a);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().reason, Reason::refused);
  EXPECT_EQ(refused.error().link, "shortcut");
  EXPECT_EQ(refused.error().target, "private");
  // The filter is asked once for each link met, in walk order, and a refusal stops the walk at
  // "shortcut".
  EXPECT_EQ(asked, (std::vector<std::pair<fs::path, fs::path>>{
                       {"b/settings.json", "a/settings.json"}, {"shortcut", "private"}}));
}

// Containment compares whole path components, so "/ab" is not inside "/a", a path is inside
// itself, and "/" contains every path but lies inside none other.
TEST(IsWithin, compares_whole_components) {
  EXPECT_TRUE(file_io::is_within("/a/b", "/a"));
  EXPECT_TRUE(file_io::is_within("/a", "/a"));
  EXPECT_TRUE(file_io::is_within("/a", "/"));
  EXPECT_FALSE(file_io::is_within("/ab", "/a"));
  EXPECT_FALSE(file_io::is_within("/", "/a"));
}
