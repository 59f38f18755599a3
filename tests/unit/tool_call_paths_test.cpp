/*
 * Tests how the paths a tool call touches are found and made relative to the repository.
 * patch_file_paths reads the paths named on a patch's marker lines. repository_relative_paths
 * resolves each written path from a starting folder, normalises it lexically and keeps each path
 * below the root once. tool_call_paths joins both for one HookInputs record.
 */
#include "adapters/tool_call_paths.hpp"

#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quillstead::adapters {
namespace {

using Paths = std::vector<std::string>;

TEST(PatchFilePaths, takes_every_marker_line_and_only_those) {
  // Markers count only at the start of a line; behind a context space, "-" or "+" they are patch
  // body. Spaces around the path and a trailing carriage return are trimmed, a marker with no path
  // is skipped, and an absolute path is kept as written.
  const std::string patch = "*** Begin Patch\n"
                            "*** Update File: src/api/handler.py\n"
                            "*** Move to: src/api/renamed.py\n"
                            "@@\n"
                            " *** Add File: context/line.py\n"
                            "-*** Delete File: removed/line.py\n"
                            "+*** Add File: added/line.py\n"
                            "*** Add File:  db/migrations/002 more.sql \r\n"
                            "+ALTER TABLE t ADD c int;\n"
                            "*** Delete File: /abs/old.txt\n"
                            "*** Update File:\n"
                            "*** End Patch";
  EXPECT_EQ(patch_file_paths(patch), (Paths{"src/api/handler.py", "src/api/renamed.py",
                                            "db/migrations/002 more.sql", "/abs/old.txt"}));
  // A last marker line with no closing newline is still read.
  EXPECT_EQ(patch_file_paths("*** Begin Patch\n*** Update File: a.py"), (Paths{"a.py"}));
  EXPECT_EQ(patch_file_paths(""), Paths{});
}

struct RelativeCase {
  std::string written;
  std::string expected; // "" when left out
};

class RepositoryRelativePaths : public ::testing::TestWithParam<RelativeCase> {};

TEST_P(RepositoryRelativePaths, normalises_lexically_and_keeps_only_paths_below_the_root) {
  // Each case starts from "/repo/src" under root "/repo", so "api/x.py" becomes "src/api/x.py" and
  // "../README.md" climbs to "README.md".
  const auto relative = repository_relative_paths({GetParam().written}, "/repo/src", "/repo");
  EXPECT_EQ(relative, GetParam().expected.empty() ? Paths{} : Paths{GetParam().expected});
}

// The root itself, anything above it, "/repository/a" (a shared prefix, yet not below "/repo"),
// empty text and text holding a NUL byte are all left out.
INSTANTIATE_TEST_SUITE_P(Cases, RepositoryRelativePaths,
                         ::testing::Values(RelativeCase{"/repo/db/1.sql", "db/1.sql"},
                                           RelativeCase{"api/x.py", "src/api/x.py"},
                                           RelativeCase{"./api/../../db/./1.sql", "db/1.sql"},
                                           RelativeCase{"/repo//src///a.tsx", "src/a.tsx"},
                                           RelativeCase{"../README.md", "README.md"},
                                           RelativeCase{"../../etc/passwd", ""},
                                           RelativeCase{"/repository/a", ""},
                                           RelativeCase{"/repo", ""}, RelativeCase{"..", ""},
                                           RelativeCase{"", ""}, RelativeCase{"/etc/hostname", ""},
                                           RelativeCase{std::string("a\0b", 3), ""}));

TEST(RepositoryRelativePaths, the_starting_folder_is_read_as_normalised) {
  EXPECT_EQ(repository_relative_paths({"a.py", "../b.py", "/repo/c.py"}, "/repo/./src/", "/repo"),
            (Paths{"src/a.py", "b.py", "c.py"}));
  // From "/", a bare "a.py" lands at "/a.py" outside the root, while "repo/b.py" lands inside it;
  // a trailing slash on the root changes nothing.
  EXPECT_EQ(repository_relative_paths({"a.py", "repo/b.py"}, "/", "/repo"), (Paths{"b.py"}));
  EXPECT_EQ(repository_relative_paths({"a.py"}, "/repo/", "/repo/"), (Paths{"a.py"}));
}

// A path in /repo of exactly `length` bytes, each of its names short enough.
std::string path_of_length(std::size_t length) {
  std::string path = "/repo";
  // For length 300 the path grows 5, 106, 207; then "/" and 92 "f" bytes make 300. No name gets
  // longer than 100 bytes.
  while (path.size() + 101 < length) {
    path += "/" + std::string(100, 'd');
  }
  return path + "/" + std::string(length - path.size() - 1, 'f');
}

// The system refuses a path of PATH_MAX bytes (its closing NUL would be one
// too many) and a name longer than NAME_MAX, so no tool call is about one.
TEST(RepositoryRelativePaths, leaves_out_paths_that_no_tool_can_open) {
  const std::string name(NAME_MAX, 'n');
  const std::string longest = path_of_length(PATH_MAX - 1);
  // Only the path of PATH_MAX - 1 bytes and the name of exactly NAME_MAX bytes stay; substr(6)
  // drops "/repo/". A too-long name is refused even in the middle of a relative path.
  EXPECT_EQ(repository_relative_paths({longest, path_of_length(PATH_MAX), "/repo/" + name,
                                       "/repo/" + name + "n", "a/" + name + "n/b"},
                                      "/repo", "/repo"),
            (Paths{longest.substr(6), name}));
}

TEST(RepositoryRelativePaths, keeps_each_path_once_in_first_order) {
  // Once normalised, "./b" and "a/../b" both equal "b", and "/repo/a" comes twice. Only the first
  // of each stays, in its first place.
  EXPECT_EQ(
      repository_relative_paths({"b", "/repo/a", "./b", "a/../b", "/repo/a"}, "/repo", "/repo"),
      (Paths{"b", "a"}));
}

TEST(ToolCallPaths, joins_the_file_path_and_the_patch_paths_from_the_events_folder) {
  HookInputs inputs;
  inputs.cwd = "/repo/db";
  inputs.file_path = "/repo/src/a.tsx";
  inputs.patch = "*** Begin Patch\n*** Add File: 2.sql\n+x\n*** Update File: ../src/a.tsx\n";
  // The file path comes first, then the patch paths resolved from cwd "/repo/db". "../src/a.tsx"
  // repeats the file path and is dropped. A root of "." keeps nothing, and empty inputs give
  // nothing.
  EXPECT_EQ(tool_call_paths(inputs, "/repo"), (Paths{"src/a.tsx", "db/2.sql"}));
  EXPECT_EQ(tool_call_paths(inputs, "."), Paths{});
  EXPECT_EQ(tool_call_paths(HookInputs{}, "/repo"), Paths{});
}

} // namespace
} // namespace quillstead::adapters
