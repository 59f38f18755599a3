/*
 * Tests the file helpers on real files in a temporary folder: error text built from errno, UTF-8
 * checking, existence through links, whole-file reads, directory creation and atomic writes.
 * Atomic writes are checked for content, permission and owner bits, behaviour through links,
 * refusal of pipes, and which temporary files remain in the folder afterwards. UmaskGuard fixes
 * the creation mask around the tests whose expected modes depend on it, and permission_bits reads
 * the mode that results.
 */
#include "temp_dir.hpp"
#include "util/file_io.hpp"
#include "util/utf8.hpp"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using quillstead::test_support::TempDir;
namespace file_io = quillstead::file_io;

namespace {

// Sets the process's file-creation mask for one test.
class UmaskGuard {
public:
  // umask returns the old mask, which the destructor puts back; copying is deleted so the restore
  // happens exactly once.
  explicit UmaskGuard(mode_t mask) : m_previous(::umask(mask)) {}
  ~UmaskGuard() { ::umask(m_previous); }
  UmaskGuard(const UmaskGuard&) = delete;
  UmaskGuard& operator=(const UmaskGuard&) = delete;

private:
  mode_t m_previous;
};

// Masking with 07777 keeps the permission, set-id and sticky bits and drops the file-type bits; a
// failed stat fails the test and yields 0.
mode_t permission_bits(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

} // namespace

// Each text is the C library's description followed by the errno value; the expected numbers are
// the Linux ones, as is 40 for ELOOP further down.
TEST(OsErrorText, gives_the_description_and_the_number) {
  EXPECT_EQ(file_io::os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(file_io::os_error_text(ENOTDIR), "Not a directory (os error 20)");
  EXPECT_EQ(file_io::os_error_text(EISDIR), "Is a directory (os error 21)");
  EXPECT_EQ(file_io::os_error_text(EEXIST), "File exists (os error 17)");
}

TEST(IsValidUtf8, accepts_well_formed_text_and_rejects_the_rest) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"plain ascii", true},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E", true}, // 2, 3 and 4 byte forms
      {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", true},              // U+FFFF, U+10FFFF
      {"\xFF", false},
      {"\x80", false},             // a lone continuation byte
      {"\xC0\xAF", false},         // overlong slash
      {"\xE0\x80\xAF", false},     // overlong in three bytes
      {"\xED\xA0\x80", false},     // a surrogate
      {"\xF4\x90\x80\x80", false}, // above U+10FFFF
      {"ok \xE2\x82", false},      // cut short at the end
      {"\xE2\x28\xA1", false},     // a bad continuation byte
  };
  // PrintToString shows the bytes escaped, so a failing case is readable.
  for (const auto& [text, valid] : cases) {
    EXPECT_EQ(quillstead::utf8::is_valid(text), valid) << testing::PrintToString(text);
  }
}

TEST(Exists, follows_links_and_counts_any_kind_of_object) {
  TempDir repo;
  repo.write("file", "x");
  fs::create_directory(repo / "dir");
  fs::create_symlink("file", repo / "good-link");
  fs::create_symlink("nowhere", repo / "dangling-link");

  EXPECT_TRUE(file_io::exists(repo / "file"));
  EXPECT_TRUE(file_io::exists(repo / "dir"));
  EXPECT_TRUE(file_io::exists(repo / "good-link"));
  EXPECT_FALSE(file_io::exists(repo / "dangling-link"));
  EXPECT_FALSE(file_io::exists(repo / "missing"));
  // A path through a regular file reports false rather than an error, the same as a missing name
  // or a dangling link.
  EXPECT_FALSE(file_io::exists(repo / "file" / "below-a-file"));
}

TEST(ReadTextFile, reads_the_whole_file) {
  TempDir repo;
  std::string big;
  // About 200,000 bytes, so a reader that stopped after one smaller buffer would fail the
  // comparison.
  while (big.size() < 200000) {
    big += "line \xE2\x80\x94 with a dash\n";
  }
  repo.write("big.md", big);
  repo.write("empty.md", "");

  auto read = file_io::read_text_file(repo / "big.md");
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, big);
  auto empty = file_io::read_text_file(repo / "empty.md");
  // An empty file reads as an empty string, not as an error.
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, "");
}

TEST(ReadTextFile, fails_with_the_os_text_or_the_utf8_text) {
  TempDir repo;
  fs::create_directory(repo / "dir");
  repo.write("latin1.txt", "caf\xE9\n");

  const std::pair<fs::path, std::string> cases[] = {
      {repo / "missing", "No such file or directory (os error 2)"},
      {repo / "dir", "Is a directory (os error 21)"},
      {repo / "latin1.txt", "stream did not contain valid UTF-8"},
  };
  for (const auto& [path, message] : cases) {
    auto read = file_io::read_text_file(path);
    ASSERT_FALSE(read) << path;
    EXPECT_EQ(read.error().message, message);
  }
}

// Found by fuzzing the environment: a pipe with no writer blocked the open for
// ever, and a link to /dev/zero read until memory ran out.
TEST(ReadTextFile, refuses_pipes_and_devices_at_once) {
  TempDir repo;
  ASSERT_EQ(::mkfifo((repo / "pipe.md").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", repo / "zero.md");

  for (const char* name : {"pipe.md", "zero.md"}) {
    auto read = file_io::read_text_file(repo / name);
    ASSERT_FALSE(read) << name;
    EXPECT_EQ(read.error().message, "Invalid argument (os error 22)");
  }
}

TEST(CreateDirectories, creates_all_parents_and_accepts_an_existing_directory) {
  TempDir repo;
  // With mask 022, mode 0777 becomes 0755, for the intermediate folder "a" as much as for the last
  // one.
  UmaskGuard umask(022);
  ASSERT_TRUE(file_io::create_directories(repo / "a/b/c"));
  EXPECT_TRUE(fs::is_directory(repo / "a/b/c"));
  EXPECT_EQ(permission_bits(repo / "a"), 0755U);
  EXPECT_EQ(permission_bits(repo / "a/b/c"), 0755U);
  // An existing folder, with or without a trailing slash, counts as success.
  EXPECT_TRUE(file_io::create_directories(repo / "a/b/c"));
  EXPECT_TRUE(file_io::create_directories(repo / "a/b/c/"));
}

TEST(CreateDirectories, reports_a_file_in_the_way) {
  TempDir repo;
  repo.write("docs", "not a folder");

  // A file where a parent folder should be gives ENOTDIR; the same file as the target itself gives
  // EEXIST.
  auto below = file_io::create_directories(repo / "docs/quillstead");
  ASSERT_FALSE(below);
  EXPECT_EQ(below.error().message, "Not a directory (os error 20)");

  auto at = file_io::create_directories(repo / "docs");
  ASSERT_FALSE(at);
  EXPECT_EQ(at.error().message, "File exists (os error 17)");
}

TEST(WriteFileAtomically, creates_a_new_file_with_the_default_permissions) {
  TempDir repo;
  // Mask 027 turns 0666 into 0640, so a new file gets the usual creation mode less the mask.
  UmaskGuard umask(027);
  ASSERT_TRUE(file_io::write_file_atomically(repo / "new.txt", "hello\n"));
  EXPECT_EQ(repo.read("new.txt"), "hello\n");
  EXPECT_EQ(permission_bits(repo / "new.txt"), 0640U);
  // Only the target is in the folder: no temporary file remains.
  EXPECT_EQ(repo.list(), std::vector<std::string>{"new.txt"});
}

TEST(WriteFileAtomically, replaces_the_content_and_keeps_the_permission_bits) {
  TempDir repo;
  // The old content is longer than the new, so a leftover tail would show in the read below.
  repo.write("settings.json", "a much longer old content than the new one\n");
  fs::permissions(repo / "settings.json", fs::perms::owner_read | fs::perms::owner_write);

  ASSERT_TRUE(file_io::write_file_atomically(repo / "settings.json", "{}\n"));
  EXPECT_EQ(repo.read("settings.json"), "{}\n");
  EXPECT_EQ(permission_bits(repo / "settings.json"), 0600U);
  EXPECT_EQ(repo.list(), std::vector<std::string>{"settings.json"});
}

// Text written over a script must not run as one (say a git hook a link led to).
TEST(WriteFileAtomically, clears_the_execute_bits_of_the_replaced_file) {
  TempDir repo;
  // Each pair is before and after: the 0111 bits are cleared and the rest kept, so 0751 loses its
  // three execute bits and becomes 0640.
  const std::pair<mode_t, mode_t> cases[] = {{0755, 0644}, {0700, 0600}, {0751, 0640}};
  for (const auto& [before, after] : cases) {
    repo.write("pre-commit", "#!/bin/sh\n");
    ASSERT_EQ(::chmod((repo / "pre-commit").c_str(), before), 0);
    ASSERT_TRUE(file_io::write_file_atomically(repo / "pre-commit", "skill text\n"));
    EXPECT_EQ(permission_bits(repo / "pre-commit"), after) << std::oct << before;
  }
}

TEST(WriteFileAtomically, follows_a_link_and_keeps_it) {
  TempDir repo;
  repo.write("shared/real.yaml", "old\n");
  fs::create_symlink("shared/real.yaml", repo / "link.yaml");
  fs::create_symlink("link.yaml", repo / "link-to-link.yaml");
  fs::create_symlink("shared/created.yaml", repo / "dangling.yaml");

  // The write goes through two links to shared/real.yaml, and both links stay links instead of
  // being replaced by a regular file.
  ASSERT_TRUE(file_io::write_file_atomically(repo / "link-to-link.yaml", "new\n"));
  EXPECT_TRUE(fs::is_symlink(repo / "link.yaml"));
  EXPECT_TRUE(fs::is_symlink(repo / "link-to-link.yaml"));
  EXPECT_EQ(repo.read("shared/real.yaml"), "new\n");

  // A dangling link is followed too: the file is created at the link's target.
  ASSERT_TRUE(file_io::write_file_atomically(repo / "dangling.yaml", "made\n"));
  EXPECT_TRUE(fs::is_symlink(repo / "dangling.yaml"));
  EXPECT_EQ(repo.read("shared/created.yaml"), "made\n");
}

TEST(WriteFileAtomically, refuses_to_replace_a_pipe_behind_a_link) {
  TempDir repo;
  ASSERT_EQ(::mkfifo((repo / "pipe").c_str(), 0644), 0);
  fs::create_symlink("pipe", repo / "SKILL.md");

  auto written = file_io::write_file_atomically(repo / "SKILL.md", "content");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message, "Invalid argument (os error 22)");
  // The pipe is neither written nor replaced, and no temporary file is left beside the link.
  EXPECT_TRUE(fs::is_fifo(repo / "pipe"));
  EXPECT_EQ(repo.list(), (std::vector<std::string>{"SKILL.md", "pipe"}));
}

TEST(WriteFileAtomically, fails_with_the_os_text_and_leaves_no_temporary_file) {
  TempDir repo;
  fs::create_directory(repo / "folder");
  fs::create_symlink("loop-b", repo / "loop-a");
  fs::create_symlink("loop-a", repo / "loop-b");

  const std::pair<fs::path, std::string> cases[] = {
      {repo / "missing/file.txt", "No such file or directory (os error 2)"},
      {repo / "folder", "Is a directory (os error 21)"},
      {repo / "loop-a", "Too many levels of symbolic links (os error 40)"},
  };
  for (const auto& [path, message] : cases) {
    auto written = file_io::write_file_atomically(path, "content");
    ASSERT_FALSE(written) << path;
    EXPECT_EQ(written.error().message, message);
  }
  // Each failure leaves the folder as it was, with no temporary file at the top or inside
  // "folder".
  EXPECT_EQ(repo.list(), (std::vector<std::string>{"folder", "loop-a", "loop-b"}));
  EXPECT_TRUE(repo.list("folder").empty());
}

TEST(WriteFileAtomically, removes_temporary_files_that_a_killed_run_left) {
  TempDir repo;
  repo.write("quillstead.yaml", "old\n");
  // Names of the form ".<target>.<n>-<n>-<n>.tmp" are this writer's temporary files for that
  // target. The write removes the one for quillstead.yaml and keeps names that do not fit that
  // form or belong to another target.
  repo.write(".quillstead.yaml.4242-123456-1.tmp", "half");
  repo.write(".quillstead.yaml.notes.tmp", "mine");    // not of our naming
  repo.write(".settings.json.4242-123456-1.tmp", "x"); // another file's
  ASSERT_TRUE(file_io::write_file_atomically(repo / "quillstead.yaml", "new\n"));
  EXPECT_EQ(repo.list(),
            (std::vector<std::string>{".quillstead.yaml.notes.tmp",
                                      ".settings.json.4242-123456-1.tmp", "quillstead.yaml"}));
}

// Run as root (CI, sudo), a rewrite must not take the file away from its owner.
TEST(WriteFileAtomically, keeps_the_owner_and_group_when_allowed) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only root may give a file to another user";
  }
  TempDir repo;
  repo.write("settings.json", "{}\n");
  // The file gets a uid and gid other than root's, so keeping them has to be done on purpose; a
  // file newly created by root would not have them.
  ASSERT_EQ(::chown((repo / "settings.json").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod((repo / "settings.json").c_str(), 0640), 0);
  ASSERT_TRUE(file_io::write_file_atomically(repo / "settings.json", "{\"a\": 1}\n"));
  struct stat info {};
  ASSERT_EQ(::stat((repo / "settings.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534U);
  EXPECT_EQ(info.st_gid, 65534U);
  EXPECT_EQ(info.st_mode & 07777, 0640U);
}

// The session state's writer: runs of one session write at once, so a file of
// the temporary naming may be another run's, about to be renamed.
TEST(WriteFileAtomicallyAt, without_options_leaves_temporary_files_and_lets_the_umask_decide) {
  TempDir repo;
  UmaskGuard umask(022);
  repo.write("s1.json", "old");
  fs::permissions(repo / "s1.json", fs::perms::owner_read | fs::perms::owner_write);
  repo.write(".s1.json.4242-123456-1.tmp", "another run's");
  // write_file_atomically_at takes an open folder descriptor and a name inside that folder.
  const file_io::FileDescriptor folder(::open(repo.path().c_str(), O_RDONLY | O_DIRECTORY));
  ASSERT_TRUE(folder.valid());

  ASSERT_TRUE(file_io::write_file_atomically_at(folder.get(), "s1.json", "new", {}));
  EXPECT_EQ(repo.read("s1.json"), "new");
  // With no options, the old 0600 bits are not kept: 0666 less mask 022 gives 0644, and the other
  // run's temporary file stays.
  EXPECT_EQ(permission_bits(repo / "s1.json"), 0644U);
  EXPECT_EQ(repo.list(), (std::vector<std::string>{".s1.json.4242-123456-1.tmp", "s1.json"}));
}
