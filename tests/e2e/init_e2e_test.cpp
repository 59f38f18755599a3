/*
 * Runs the built program's `init` command in fresh temporary folders and checks three things: the
 * one-line report, the exit status, and the exact bytes left on disk. Each case sets up a starting
 * tree, runs `init` through run_in, and compares the outcome with k_config_text and k_example_text
 * using expect_success and init_line. The cases are an empty folder, a second run, a configuration
 * of any content, a deleted example, directories standing where the files go, and a plain file
 * blocking `docs`.
 */
#include "e2e_support.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using quillstead::e2e::run_in;
using quillstead::e2e::RunResult;
using quillstead::e2e::snapshot_tree;
using quillstead::e2e::TempDir;

namespace {

namespace fs = std::filesystem;

// The configuration written into an empty folder, compared byte for byte, so any change to its
// defaults or comments must be made here too.
const std::string k_config_text =
    "version: 1\n"
    "# The built-in standards and skills; `quillstead update` moves the pin to a newer suite.\n"
    "suites: [recommended@2]\n"
    "# A keyword also matches the plural, past and -ing forms of its last word.\n"
    "keyword-forms: inflected\n"
    "# At a session's start, the agent gets a list of the other standards it can read.\n"
    "session-index: true\n"
    "# A standard or skill given in a session is given again only this many prompts later.\n"
    "reinject-after-prompts: 8\n";

// The starter standard byte for byte: the one place its text is spelled out,
// since the unit tests compare with the program's own copy.
const std::string k_example_text =
    "---\nid: example\ntitle: Example Standard\nkeywords: []\npaths: []\nmust-read: false\n"
    "supersedes: []\nrelates-to: []\n---\n\n## Rule\n\nReplace this with a real rule your team "
    "has actually agreed on.\n\n## Why\n\nA starter standard exists so docs/quillstead/ isn't "
    "empty; delete or replace it before it\nmisleads anyone into thinking it's a real "
    "standard.\n\n## How to apply\n\nDelete this file once you've written a real standard, or "
    "edit it into one.\n";

const std::string k_example_path = "docs/quillstead/example.md";

// Each word is "created" or "already exists" for its file, with the configuration always reported
// first; ("already exists", "created") gives "quillstead init: quillstead.yaml already exists,
// docs/quillstead/example.md created" plus a newline.
std::string init_line(const std::string& config, const std::string& example) {
  return "quillstead init: quillstead.yaml " + config + ", docs/quillstead/example.md " + example +
         "\n";
}

void expect_success(const RunResult& result, const std::string& line) {
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, line);
  EXPECT_EQ(result.err, "");
}

TEST(Init, empty_directory_gets_both_files_byte_for_byte) {
  TempDir dir;
  expect_success(run_in(dir, {"init"}), init_line("created", "created"));
  // Pins the literal's length so that an accidental edit to k_example_text fails here as well as
  // in the comparison below.
  EXPECT_EQ(k_example_text.size(), 432U);
  EXPECT_EQ(dir.read("quillstead.yaml"), k_config_text);
  EXPECT_EQ(dir.read(k_example_path), k_example_text);
  EXPECT_EQ(snapshot_tree(dir.path()).size(), 4U); // the two files and two directories
}

TEST(Init, scaffold_loads_and_the_example_is_never_selected) {
  TempDir dir;
  run_in(dir, {"init"});
  // The scaffold must load with no problems before selection is tried on it.
  expect_success(run_in(dir, {"check"}), "quillstead check: 45 standards, no problems\n");
  // The prompt repeats the example's title and the paths name its own file, yet its empty keywords
  // and paths with must-read false leave nothing that could pick it.
  const RunResult context =
      run_in(dir, {"context", "--prompt", "example standard", "--paths", k_example_path});
  EXPECT_EQ(context.status, 0);
  EXPECT_EQ(context.out.find("\"example\""), std::string::npos);
}

TEST(Init, second_run_writes_nothing) {
  TempDir dir;
  run_in(dir, {"init"});
  const auto before = snapshot_tree(dir.path());
  // Equal snapshots mean the second run added, removed or rewrote nothing.
  expect_success(run_in(dir, {"init"}), init_line("already exists", "already exists"));
  EXPECT_EQ(snapshot_tree(dir.path()), before);
}

TEST(Init, existing_configuration_keeps_its_bytes_whatever_it_holds) {
  // Empty, unparsable and unsupported-version files all count as existing, since `init` never
  // reads them; only the missing example is created.
  for (const std::string config : {"", "not: [valid yaml\n", "version: 7\n"}) {
    TempDir dir;
    dir.write("quillstead.yaml", config);
    expect_success(run_in(dir, {"init"}), init_line("already exists", "created"));
    EXPECT_EQ(dir.read("quillstead.yaml"), config);
    EXPECT_EQ(dir.read(k_example_path), k_example_text);
  }
}

TEST(Init, deleted_example_comes_back) {
  TempDir dir;
  run_in(dir, {"init"});
  fs::remove(dir / k_example_path);
  expect_success(run_in(dir, {"init"}), init_line("already exists", "created"));
  EXPECT_EQ(dir.read(k_example_path), k_example_text);
}

// A directory at either path counts as existing, and is_empty shows nothing was written inside it.
TEST(Init, directories_in_place_of_the_files_count_as_existing) {
  TempDir dir;
  fs::create_directories(dir / "quillstead.yaml");
  fs::create_directories(dir / k_example_path);
  expect_success(run_in(dir, {"init"}), init_line("already exists", "already exists"));
  EXPECT_TRUE(fs::is_empty(dir / "quillstead.yaml"));
  EXPECT_TRUE(fs::is_empty(dir / k_example_path));
}

// A plain file at `docs` makes `docs/quillstead` impossible to create.
TEST(Init, file_named_docs_fails_before_anything_is_written) {
  TempDir dir;
  dir.write("docs", "a file");
  const RunResult result = run_in(dir, {"init"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "quillstead init: Not a directory (os error 20)\n");
  // The configuration needs no `docs` folder, so its absence shows the failure comes before any
  // write.
  EXPECT_FALSE(fs::exists(dir / "quillstead.yaml"));
  EXPECT_EQ(dir.read("docs"), "a file");
}

} // namespace
