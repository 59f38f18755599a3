#include "repository_root.hpp"
#include "temp_dir.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using quillstead::find_repository_root;
using quillstead::test_support::TempDir;

namespace {

struct RootCase {
  const char* name;
  // "dir/" makes a folder, "name -> target" a symbolic link, anything else a file.
  std::vector<std::string> entries;
  const char* start;
  const char* expected_root;
};

void make_entry(const TempDir& repo, const std::string& entry) {
  const std::size_t arrow = entry.find(" -> ");
  if (arrow != std::string::npos) {
    const fs::path link = repo / entry.substr(0, arrow);
    fs::create_directories(link.parent_path());
    fs::create_symlink(entry.substr(arrow + 4), link);
  } else if (entry.ends_with('/')) {
    fs::create_directories(repo / entry);
  } else {
    repo.write(entry, "version: 1\n");
  }
}

fs::path under(const TempDir& repo, const std::string& relative) {
  return relative.empty() ? repo.path() : repo / relative;
}

TEST(FindRepositoryRoot, stops_at_the_nearest_configuration_within_the_work_tree) {
  const RootCase cases[] = {
      {"no work tree: a configuration above is not used",
       {"quillstead.yaml", "a/b/"},
       "a/b",
       "a/b"},
      {"no work tree, configuration here", {"a/quillstead.yaml"}, "a", "a"},
      {"work tree without configuration: its top", {".git/", "src/deep/"}, "src/deep", ""},
      {"started at the top of the work tree", {".git/"}, "", ""},
      {"configuration at the top", {".git/", "quillstead.yaml", "src/"}, "src", ""},
      {"configuration in a parent inside the work tree",
       {".git/", "pkg/quillstead.yaml", "pkg/src/"},
       "pkg/src",
       "pkg"},
      {"the nearest configuration wins",
       {".git/", "quillstead.yaml", "pkg/quillstead.yaml", "pkg/src/"},
       "pkg/src",
       "pkg"},
      {"configuration above the work tree is ignored",
       {"quillstead.yaml", "repo/.git/", "repo/src/"},
       "repo/src",
       "repo"},
      {"nested work tree (submodule) without configuration",
       {".git/", "quillstead.yaml", "sub/.git/", "sub/src/"},
       "sub/src",
       "sub"},
      {"a .git file marks a work tree too",
       {".git/", "quillstead.yaml", "sub/.git", "sub/src/"},
       "sub/src",
       "sub"},
      {"a dangling link named quillstead.yaml still marks the root",
       {".git/", "quillstead.yaml", "pkg/quillstead.yaml -> missing.yaml", "pkg/src/"},
       "pkg/src",
       "pkg"},
  };
  for (const RootCase& c : cases) {
    TempDir repo;
    for (const std::string& entry : c.entries) {
      make_entry(repo, entry);
    }
    EXPECT_EQ(find_repository_root(under(repo, c.start)), under(repo, c.expected_root)) << c.name;
  }
}

} // namespace
