/*
 * Runs the doctor command end to end and checks its one summary line: how many standards it counts
 * and which adapters the configuration enables. It also checks that doctor changes nothing on
 * disk.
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

void expect_doctor(const TempDir& dir, const std::string& summary) {
  const RunResult result = run_in(dir, {"doctor"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "quillstead doctor: " + summary + "\n");
  EXPECT_EQ(result.err, "");
}

TEST(Doctor, bare_directory_has_the_built_in_standards_and_no_adapters) {
  TempDir dir;
  expect_doctor(dir, "44 standards, adapters enabled: none");
  // Doctor creates nothing in an empty folder, yet still counts the built-in standards.
  EXPECT_TRUE(fs::is_empty(dir.path()));
  // One valid document under docs/quillstead raises the count from 44 to 45.
  dir.write("docs/quillstead/a.md", "---\nid: a\ntitle: T\n---\n## Rule\nr\n");
  expect_doctor(dir, "45 standards, adapters enabled: none");
}

TEST(Doctor, lists_enabled_adapters_in_byte_order_and_ignores_their_files) {
  TempDir dir;
  run_in(dir, {"init"});
  run_in(dir, {"adapters", "enable", "codex"});
  run_in(dir, {"adapters", "enable", "claude-code"});
  const auto before = snapshot_tree(dir.path());
  // The names come out in byte order, so claude-code precedes codex whatever the enable order was.
  // Comparing the snapshots shows that doctor rewrote no file.
  expect_doctor(dir, "45 standards, adapters enabled: claude-code, codex");
  EXPECT_EQ(snapshot_tree(dir.path()), before);

  // One adapter's settings file is deleted and the other's is unparsable, yet the summary stays
  // the same.
  fs::remove(dir / ".claude/settings.json");
  dir.write(".codex/hooks.json", "{ not json");
  expect_doctor(dir, "45 standards, adapters enabled: claude-code, codex");
}

TEST(Doctor, adapters_set_to_false_or_unknown_names_are_reported_as_written) {
  TempDir dir;
  dir.write("quillstead.yaml", "version: 1\nadapters: {codex: true, claude-code: false}\n");
  // Only adapters set to true are listed, so claude-code: false is dropped.
  expect_doctor(dir, "0 standards, adapters enabled: codex");
  dir.write("quillstead.yaml", "version: 1\nadapters: {zed: true, codex: false, amp: true}\n");
  // Unknown names such as zed and amp are listed as written, in byte order.
  expect_doctor(dir, "0 standards, adapters enabled: amp, zed");
}

} // namespace
