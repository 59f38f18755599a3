/*
 * Checks git_directories on canonical paths. No .git gives an empty list, and a linked .git gives
 * its target. A .git file gives the file plus the folder after "gitdir: ", taken from the first
 * line with the trailing carriage return or space dropped and ".." resolved.
 */
#include "temp_dir.hpp"
#include "util/git_directory.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace fs = std::filesystem;
using quillstead::file_io::git_directories;
using quillstead::test_support::TempDir;

TEST(GitDirectories, the_git_folder_or_the_file_and_the_folder_it_names) {
  TempDir repo;
  const fs::path top = fs::canonical(repo.path());
  EXPECT_EQ(git_directories(repo.path()), std::vector<fs::path>{});

  fs::create_directories(repo / "real/.git");
  fs::create_symlink("real/.git", repo / ".git");
  EXPECT_EQ(git_directories(repo.path()), std::vector<fs::path>{top / "real/.git"});

  fs::remove(repo / ".git");
  repo.write(".git", "gitdir: modules/app\r\n");
  EXPECT_EQ(git_directories(repo.path()),
            (std::vector<fs::path>{top / ".git", top / "modules/app"}));

  repo.write(".git", "gitdir: real/.git/../.git \nmore\n");
  EXPECT_EQ(git_directories(repo.path()), (std::vector<fs::path>{top / ".git", top / "real/.git"}));
}
