/*
 * Runs `quillstead update` end to end in throw-away folders. The tests check the summary counts,
 * how pins older than the newest suite are rewritten, how enabled adapters are resynced, and that
 * every failure or dry run leaves the tree as it was. expect_update and expect_update_failure pin
 * the exact status, stdout and stderr. Comparing snapshot_tree before and after a run proves that
 * nothing was written.
 */
#include "e2e_support.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using quillstead::e2e::run_in;
using quillstead::e2e::RunResult;
using quillstead::e2e::snapshot_tree;
using quillstead::e2e::standard_text;
using quillstead::e2e::TempDir;

namespace {

namespace fs = std::filesystem;

// For example, update_line(1, 2) gives "quillstead update: 1 suite(s) updated, 2 adapter(s)
// resynced\n".
std::string update_line(int suites, int adapters) {
  return "quillstead update: " + std::to_string(suites) + " suite(s) updated, " +
         std::to_string(adapters) + " adapter(s) resynced\n";
}

// What update says last when it moves a pin in a file that leaves out the
// settings a fresh init writes.
const std::string k_settings_note =
    "note: the newer suite's keywords are written and measured for `keyword-forms: inflected`, "
    "`session-index: true`, which `quillstead init` writes; this quillstead.yaml sets otherwise\n";

// `after`: what follows the summary line (a moved pin's report).
void expect_update(const TempDir& dir, int suites, int adapters, const std::string& after = "") {
  // stdout must equal the summary plus `after` exactly, so any unexpected report line fails the
  // check, and stderr must stay empty.
  const RunResult result = run_in(dir, {"update"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, update_line(suites, adapters) + after);
  EXPECT_EQ(result.err, "");
}

// A failure exits with 1, prints nothing on stdout, and prints one prefixed line on stderr.
void expect_update_failure(const TempDir& dir, const std::string& message) {
  const RunResult result = run_in(dir, {"update"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "quillstead update: " + message + "\n");
}

// With no quillstead.yaml, update reports zeros and does not even create a configuration.
TEST(Update, without_configuration_does_nothing_at_all) {
  TempDir dir;
  expect_update(dir, 0, 0);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// What init writes is already current: update reports zeros and changes no file.
TEST(Update, fresh_scaffold_is_already_current) {
  TempDir dir;
  run_in(dir, {"init"});
  const auto before = snapshot_tree(dir.path());
  expect_update(dir, 0, 0);
  EXPECT_EQ(snapshot_tree(dir.path()), before);
}

// One suites list and what update must make of it. Exactly one of these holds: an empty failure
// means success, and an empty rewritten means the file keeps its bytes.
struct PinCase {
  const char* name;
  std::string suites; // the flow list written after "suites: "
  // The count in the summary line. It counts each outdated entry, repeats included, so two entries
  // of recommended@0 give 2.
  int updated;
  std::string rewritten;    // the whole file afterwards; empty when it must keep its bytes
  std::string failure = {}; // the message when a pin stays unknown, as `check` gives it
};

// Keeps test names readable in CTest's listing.
void PrintTo(const PinCase& c, std::ostream* os) {
  *os << c.name;
}

// Each PinCase value becomes one test named after its name field.
class UpdatePins : public ::testing::TestWithParam<PinCase> {};

TEST_P(UpdatePins, counts_outdated_pins_and_rewrites_only_those) {
  TempDir dir;
  // The "# mine" comment on the version line checks that a rewrite keeps the lines it does not
  // move.
  const std::string original = "version: 1 # mine\nsuites: " + GetParam().suites + "\n";
  dir.write("quillstead.yaml", original);
  const auto before = snapshot_tree(dir.path());
  // A pin that stays unknown fails the same way `check` does, and the tree is left as it was.
  if (!GetParam().failure.empty()) {
    expect_update_failure(dir, GetParam().failure);
    EXPECT_EQ(snapshot_tree(dir.path()), before);
    return;
  }
  // The settings note follows only when a pin moved, because this file sets neither keyword-forms
  // nor session-index.
  expect_update(dir, GetParam().updated, 0, GetParam().updated > 0 ? k_settings_note : "");
  if (GetParam().rewritten.empty()) {
    EXPECT_EQ(snapshot_tree(dir.path()), before);
  } else {
    EXPECT_EQ(dir.read("quillstead.yaml"), GetParam().rewritten);
  }
  // Once current, a second run finds nothing to do and writes nothing.
  const auto after = snapshot_tree(dir.path());
  // A second run must find nothing left to update, after either kind of first run.
  expect_update(dir, 0, 0);
  EXPECT_EQ(snapshot_tree(dir.path()), after);
}

// In order_kept_and_repeats_dropped, recommended@0 and recommended@00 both count as outdated,
// which gives 2. The three entries collapse into one recommended@2.
INSTANTIATE_TEST_SUITE_P(
    Pins, UpdatePins,
    ::testing::Values(
        PinCase{"current_pin", "[recommended@2]", 0, ""},
        PinCase{"current_pin_twice_is_not_outdated", "[recommended@2, recommended@2]", 0, ""},
        PinCase{"lower_version", "[recommended@0]", 1,
                "version: 1 # mine\nsuites: [recommended@2]\n"},
        PinCase{"outdated_pin_twice", "[recommended@0, recommended@0]", 2,
                "version: 1 # mine\nsuites: [recommended@2]\n"},
        PinCase{"order_kept_and_repeats_dropped", "[recommended@0, recommended@2, recommended@00]",
                2, "version: 1 # mine\nsuites: [recommended@2]\n"},
        // A newer pin is not moved down; like any unknown pin it fails as in `check`.
        PinCase{"higher_version", "[recommended@3]", 0, "", "unknown suite: recommended@3"},
        PinCase{"empty_version", "['recommended@']", 0, "", "unknown suite: recommended@"},
        PinCase{"pin_without_version", "[recommended]", 0, "", "unknown suite: recommended"},
        PinCase{"other_suite", "[recommended@0, other@2]", 0, "", "unknown suite: other@2"}),
    [](const ::testing::TestParamInfo<PinCase>& param_info) {
      // The case name becomes the test name.
      return std::string(param_info.param.name);
    });

// Moving the pin rewrites the file in block style, and the codex resync writes its skills and hook
// file. Afterwards `check` loads the new suite without problems.
TEST(Update, outdated_setup_loads_again_and_gets_its_skills) {
  TempDir dir;
  dir.write("quillstead.yaml", "version: 1\nsuites: [recommended@0]\nadapters: {codex: true}\n");
  expect_update(dir, 1, 1, k_settings_note);
  EXPECT_EQ(dir.read("quillstead.yaml"),
            "version: 1\nsuites:\n- recommended@2\nadapters:\n  codex: true\n");
  EXPECT_TRUE(fs::exists(dir / ".agents/skills/simplify/SKILL.md"));
  EXPECT_TRUE(fs::exists(dir / ".codex/hooks.json"));
  EXPECT_EQ(run_in(dir, {"check"}).out, "quillstead check: 45 standards, no problems\n");
}

// With no pin to move, update still resyncs both enabled adapters and writes each adapter's files.
TEST(Update, resyncs_every_enabled_adapter_and_then_has_nothing_to_do) {
  TempDir dir;
  dir.write("quillstead.yaml",
            "version: 1\nsuites: [recommended@2]\nadapters: {codex: true, claude-code: true}\n");
  expect_update(dir, 0, 2);
  EXPECT_TRUE(fs::exists(dir / ".claude/settings.json"));
  EXPECT_TRUE(fs::exists(dir / ".claude/skills/simplify/SKILL.md"));
  EXPECT_TRUE(fs::exists(dir / ".codex/hooks.json"));
  EXPECT_TRUE(fs::exists(dir / ".agents/skills/simplify/SKILL.md"));
  EXPECT_TRUE(fs::exists(dir / "docs/quillstead/example.md"));
  // Every adapter was already recorded, so the configuration keeps its bytes.
  EXPECT_EQ(dir.read("quillstead.yaml"),
            "version: 1\nsuites: [recommended@2]\nadapters: {codex: true, claude-code: true}\n");

  const auto before = snapshot_tree(dir.path());
  // A second resync is still counted as 2 even though it changes no byte.
  expect_update(dir, 0, 2);
  EXPECT_EQ(snapshot_tree(dir.path()), before);
}

// A hook file that has only the prompt entry gets the pre-tool-use entry added. Its matcher limits
// the entry to apply_patch.
TEST(Update, adds_the_tool_use_entry_to_hook_files_written_before_it) {
  TempDir dir;
  dir.write("quillstead.yaml", "version: 1\nsuites: [recommended@2]\nadapters: {codex: true}\n");
  dir.write(".codex/hooks.json",
            "{\"hooks\":{\"UserPromptSubmit\":[{\"hooks\":[{\"command\":\"quillstead adapter-hook "
            "codex --event user-prompt-submit\",\"type\":\"command\"}]}]}}");
  expect_update(dir, 0, 1);
  const std::string hooks = dir.read(".codex/hooks.json");
  // The file is rewritten as two-space indented JSON with PreToolUse first. Only that leading part
  // is pinned.
  EXPECT_EQ(hooks.rfind("{\n  \"hooks\": {\n    \"PreToolUse\": [\n      {\n        \"hooks\": [\n"
                        "          {\n            \"command\": \"quillstead adapter-hook codex "
                        "--event pre-tool-use\",\n            \"type\": \"command\"\n          }\n"
                        "        ],\n        \"matcher\": \"apply_patch\"\n      }\n    ],\n",
                        0),
            0U)
      << hooks;
  const auto before = snapshot_tree(dir.path());
  expect_update(dir, 0, 1);
  EXPECT_EQ(snapshot_tree(dir.path()), before);
}

// Both orders are checked: a bad codex file stops the claude-code writes, and a bad claude-code
// file stops the codex writes. So every hook file is checked before any adapter writes.
TEST(Update, a_broken_hook_file_of_any_adapter_stops_every_write) {
  TempDir dir;
  dir.write("quillstead.yaml", "version: 1\nadapters: {codex: true, claude-code: true}\n");
  dir.write(".codex/hooks.json", "[]");
  expect_update_failure(dir, "`.codex/hooks.json`: hook config must be a JSON object");
  EXPECT_FALSE(fs::exists(dir / ".claude"));

  TempDir other;
  other.write("quillstead.yaml", "version: 1\nadapters: {codex: true, claude-code: true}\n");
  other.write(".claude/settings.json", "[]");
  expect_update_failure(other, "`.claude/settings.json`: hook config must be a JSON object");
  EXPECT_FALSE(fs::exists(other / ".codex"));
}

// A disabled adapter counts for nothing in the summary and gets no files.
TEST(Update, disabled_adapter_is_left_alone) {
  TempDir dir;
  dir.write("quillstead.yaml", "version: 1\nadapters: {codex: true, claude-code: false}\n");
  expect_update(dir, 0, 1);
  EXPECT_TRUE(fs::exists(dir / ".codex/hooks.json"));
  EXPECT_FALSE(fs::exists(dir / ".claude"));
}

// The unknown adapter is reported even though claude-code, which is valid, comes second in the
// mapping, and claude-code gets no files.
TEST(Update, unknown_adapter_fails_before_any_write) {
  TempDir dir;
  dir.write("quillstead.yaml", "version: 1\nadapters: {foo: true, claude-code: true}\n");
  expect_update_failure(dir, "unknown adapter tool: foo");
  EXPECT_FALSE(fs::exists(dir / ".claude"));
}

// Enabling claude-code writes its skills. After a line is appended by hand, update puts the skill
// back to the bytes it had.
TEST(Update, hand_edited_skill_is_restored) {
  TempDir dir;
  run_in(dir, {"adapters", "enable", "claude-code"});
  const std::string original = dir.read(".claude/skills/systematic-debugging/SKILL.md");
  dir.write(".claude/skills/systematic-debugging/SKILL.md", original + "my note\n");
  expect_update(dir, 0, 1);
  EXPECT_EQ(dir.read(".claude/skills/systematic-debugging/SKILL.md"), original);
}

// A configuration that fails to load is reported with its parse error and kept unchanged.
TEST(Update, configuration_that_does_not_load_fails) {
  TempDir dir;
  dir.write("quillstead.yaml", "suites: [recommended@0]\n");
  expect_update_failure(dir, "invalid quillstead configuration: missing field `version`");
  EXPECT_EQ(dir.read("quillstead.yaml"), "suites: [recommended@0]\n");

  TempDir other;
  fs::create_directories(other / "quillstead.yaml");
  // When the configuration path is a folder, the message is the operating system's error text.
  expect_update_failure(other, "Is a directory (os error 21)");
}

// Moving recommended@1 to the newest suite says what the move changes, and
// --dry-run says the same while writing nothing.
TEST(Update, moving_a_pin_reports_what_changes_and_dry_run_writes_nothing) {
  TempDir dir;
  dir.write("quillstead.yaml", "version: 1\nsuites: [recommended@1]\nadapters: {codex: true}\n");
  const auto before = snapshot_tree(dir.path());

  // The dry run's summary wording differs from the real run's and ends with "nothing written".
  const RunResult dry = run_in(dir, {"update", "--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.err, "");
  const std::string dry_first = "quillstead update --dry-run: 1 suite(s) to update, "
                                "1 adapter(s) to resync; nothing written\n";
  // ASSERT stops the test here, so the substr calls below only run when the prefix is there.
  ASSERT_EQ(dry.out.rfind(dry_first, 0), 0U) << dry.out;
  EXPECT_EQ(snapshot_tree(dir.path()), before);

  const RunResult real = run_in(dir, {"update"});
  EXPECT_EQ(real.status, 0) << real.err;
  ASSERT_EQ(real.out.rfind(update_line(1, 1), 0), 0U) << real.out;
  // Everything after the summary line is the report on the moved pin.
  const std::string changes = real.out.substr(update_line(1, 1).size());
  // The dry run reports exactly the changes the real run makes.
  EXPECT_EQ(dry.out.substr(dry_first.size()), changes);
  // The report names the old and new pin, then counts the standards and skills added. The check
  // below shows it lists nothing as removed.
  EXPECT_EQ(changes.rfind("recommended@1 -> recommended@2:\n  standards added (13): ", 0), 0U)
      << changes;
  EXPECT_NE(changes.find("safe-database-migrations"), std::string::npos) << changes;
  EXPECT_NE(changes.find("\n  skills added (6): "), std::string::npos) << changes;
  EXPECT_EQ(changes.find("removed"), std::string::npos) << changes;
  // The file leaves out the settings the newer suite is written for: said last.
  EXPECT_TRUE(changes.ends_with(
      "\nnote: the newer suite's keywords are written and measured for `keyword-forms: "
      "inflected`, `session-index: true`, which `quillstead init` writes; this quillstead.yaml "
      "sets otherwise\n"))
      << changes;
  // The moved pin is written in block style, and the adapter mapping is kept.
  EXPECT_EQ(dir.read("quillstead.yaml"),
            "version: 1\nsuites:\n- recommended@2\nadapters:\n  codex: true\n");

  // Moved once, nothing is left to report.
  expect_update(dir, 0, 1);

  // With those settings, no note.
  TempDir set;
  // A file that sets both keyword-forms and session-index moves its pin without the note.
  set.write("quillstead.yaml", "version: 1\nsuites: [recommended@1]\nkeyword-forms: inflected\n"
                               "session-index: true\n");
  const RunResult quiet = run_in(set, {"update"});
  EXPECT_EQ(quiet.out.find("note:"), std::string::npos) << quiet.out;
}

// A standard of the repository's own with an id that the newer suite brings
// would make the repository fail to load: the move is refused, nothing written.
TEST(Update, a_move_that_would_break_the_repository_is_refused) {
  // The repository's own test-first has the same id as a standard the newer suite brings. Update
  // and the dry run both refuse with the same message, and neither writes anything.
  TempDir dir;
  dir.write("quillstead.yaml", "version: 1\nsuites: [recommended@1]\n");
  dir.write("docs/quillstead/test-first.md", standard_text("test-first"));
  const auto before = snapshot_tree(dir.path());
  const std::string message =
      "moving the suite pins would break this repository: invalid standard graph: duplicate "
      "standard id: test-first; nothing was changed";
  expect_update_failure(dir, message);
  const RunResult dry = run_in(dir, {"update", "--dry-run"});
  EXPECT_EQ(dry.status, 1);
  EXPECT_EQ(dry.err, "quillstead update: " + message + "\n");
  EXPECT_EQ(snapshot_tree(dir.path()), before);
}

} // namespace
