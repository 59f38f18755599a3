/*
 * Tests run_init, which puts a starter quillstead.yaml and an example standard under a repository
 * root and reports which of the two it created. Each test gets a fresh TempDir, whose read returns
 * "<missing>" for an absent file and whose list names the entries it holds. The tests cover the
 * starter files' contents, that any existing entry at either path is left untouched, and that
 * symbolic links leading outside the root, to missing targets or to folders init does not write
 * are refused with a message before anything is written.
 */
#include "config.hpp"
#include "init.hpp"
#include "standard.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace quillstead;
using quillstead::test_support::TempDir;

namespace {

// Path of the example standard relative to the root, joined with TempDir's / operator or passed to
// read.
constexpr const char* k_example = "docs/quillstead/example.md";

} // namespace

TEST(RunInit, empty_directory_gets_both_starter_files) {
  TempDir repo;
  auto report = run_init(repo.path());
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_TRUE(report->config_created);
  EXPECT_TRUE(report->example_created);

  // Their exact bytes are checked where the built program writes them (init_e2e_test).
  EXPECT_EQ(k_example_standard_text.size(), 432U);
  EXPECT_EQ(repo.read("quillstead.yaml"), k_default_config_text);
  EXPECT_EQ(repo.read(k_example), k_example_standard_text);
}

TEST(RunInit, starter_files_read_as_a_configuration_and_a_standard) {
  TempDir repo;
  ASSERT_TRUE(run_init(repo.path()));

  // The starter config must parse with the program's own reader: version 1, the recommended@2
  // suite and no listed standards.
  auto config = parse_config(repo.read("quillstead.yaml"));
  ASSERT_TRUE(config) << config.error().message;
  EXPECT_EQ(config->version, 1U);
  EXPECT_EQ(config->suites, std::vector<std::string>{"recommended@2"});
  EXPECT_TRUE(config->standards.empty());

  auto standard = parse_standard(repo.read(k_example), repo / k_example);
  ASSERT_TRUE(standard) << standard.error().display();
  // The id matches the file's stem and a title is set, while must_read is off and neither keyword
  // nor path selectors are given.
  EXPECT_EQ(standard->id, "example");
  EXPECT_EQ(standard->title, "Example Standard");
  EXPECT_FALSE(standard->must_read);
  EXPECT_TRUE(standard->selectors.keywords.empty());
  EXPECT_TRUE(standard->selectors.paths.empty());
}

TEST(RunInit, second_run_writes_nothing) {
  TempDir repo;
  ASSERT_TRUE(run_init(repo.path()));
  // Overwriting the config between runs shows that the second run decides by existence, not by
  // comparing contents.
  repo.write("quillstead.yaml", "version: 1\n");

  auto again = run_init(repo.path());
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->config_created);
  EXPECT_FALSE(again->example_created);
  EXPECT_EQ(repo.read("quillstead.yaml"), "version: 1\n");
}

TEST(RunInit, existing_config_of_any_kind_is_left_alone) {
  // An empty file and one that is not valid YAML both count as an existing config; the example is
  // still created because each path is checked on its own.
  const std::string contents[] = {"", "not: [valid yaml\n"};
  for (const std::string& content : contents) {
    TempDir repo;
    repo.write("quillstead.yaml", content);
    auto report = run_init(repo.path());
    ASSERT_TRUE(report);
    EXPECT_FALSE(report->config_created);
    EXPECT_TRUE(report->example_created);
    EXPECT_EQ(repo.read("quillstead.yaml"), content);
  }
}

TEST(RunInit, directories_at_the_file_paths_count_as_existing) {
  TempDir repo;
  // Directories at both file paths count as existing, so run_init succeeds without writing either
  // file and without replacing them.
  fs::create_directories(repo / "quillstead.yaml");
  fs::create_directories(repo / k_example);

  auto report = run_init(repo.path());
  ASSERT_TRUE(report);
  EXPECT_FALSE(report->config_created);
  EXPECT_FALSE(report->example_created);
  EXPECT_TRUE(fs::is_directory(repo / "quillstead.yaml"));
}

// Only the configuration is a link here, and init leaves it alone: it exists.
TEST(RunInit, link_inside_the_root_to_a_folder_quillstead_does_not_write_is_refused) {
  TempDir repo;
  // docs links to shared/quillstead inside the root, so the example would land at
  // shared/quillstead/quillstead/example.md; the config link points at an existing file and is not
  // what fails.
  fs::create_directories(repo / "shared/quillstead");
  fs::create_symlink("shared/quillstead", repo / "docs");
  fs::create_symlink("shared/quillstead.yaml", repo / "quillstead.yaml");
  repo.write("shared/quillstead.yaml", "version: 1\n");

  auto report = run_init(repo.path());
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().message,
            "`docs` leads to `shared/quillstead`, which quillstead does not write; nothing was "
            "written");
  // Reading through the real folder shows nothing was written behind the link.
  EXPECT_EQ(repo.read("shared/quillstead/quillstead/example.md"), "<missing>");
}

TEST(RunInit, links_that_leave_the_root_or_dangle_are_refused_before_any_write) {
  TempDir outside;
  struct Case {
    const char* name;
    const char* link;
    std::string target;
    std::string message;
  };
  // The first two links point at files that do not exist, one by a relative target and one by an
  // absolute path outside the root; the third leads to an existing folder outside, named in the
  // message by its canonical path because the temporary directory's own path may pass through
  // links.
  const Case cases[] = {
      {"dangling config", "quillstead.yaml", "shared/quillstead.yaml",
       "`quillstead.yaml` is a symbolic link to `shared/quillstead.yaml`, which does not exist; "
       "nothing was written"},
      {"config outside", "quillstead.yaml", (outside / "new.yaml").string(),
       "`quillstead.yaml` is a symbolic link to `" + (outside / "new.yaml").string() +
           "`, which does not exist; nothing was written"},
      {"folder outside", "docs", outside.path().string(),
       "`docs` leads outside the repository, to `" + fs::canonical(outside.path()).string() +
           "`; nothing was written"},
  };
  for (const Case& c : cases) {
    TempDir repo;
    fs::create_symlink(c.target, repo / c.link);
    auto report = run_init(repo.path());
    ASSERT_FALSE(report) << c.name;
    EXPECT_EQ(report.error().message, c.message) << c.name;
    // Afterwards the repository holds only the link, and the outside folder stays empty.
    EXPECT_EQ(repo.list(), std::vector<std::string>{c.link}) << c.name;
    EXPECT_EQ(outside.list(), std::vector<std::string>{}) << c.name;
  }
}

TEST(RunInit, file_named_docs_fails_before_anything_is_written) {
  TempDir repo;
  repo.write("docs", "a file");

  auto report = run_init(repo.path());
  ASSERT_FALSE(report);
  // The message is the OS text with its error number; the absent config shows the docs failure
  // stops the run before the config is written, even though the config path does not involve docs.
  EXPECT_EQ(report.error().message, "Not a directory (os error 20)");
  EXPECT_EQ(repo.read("quillstead.yaml"), "<missing>");
}

TEST(RunInit, missing_root_fails_with_the_os_text) {
  TempDir repo;
  // A root that does not exist fails with the OS text for error 2.
  auto report = run_init(repo / "absent");
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().message, "No such file or directory (os error 2)");
}
