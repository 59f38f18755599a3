/*
 * Drives the adapter-hook subcommand end to end for the user-prompt-submit and session-start
 * events. The Hook fixture builds a repository with a must-read standard and a keyword standard,
 * sends a JSON event on stdin, and points TMPDIR at a second folder where per-session state files
 * land. Tests compare the printed hookSpecificOutput JSON and the exact bytes of the stored state.
 * The state holds the prompt count and, per standard, the prompt at which it was last injected.
 * Together the tests pin down the reinjection gap, recovery from bad state or input, and the
 * agent's character limit on an answer.
 */
#include "e2e_support.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using quillstead::e2e::expect_silence;
using quillstead::e2e::run_quillstead;
using quillstead::e2e::RunOptions;
using quillstead::e2e::RunResult;
using quillstead::e2e::standard_text;
using quillstead::e2e::TempDir;

namespace {

namespace fs = std::filesystem;

// The expected answer whenever flaky alone matches. The rule's newline appears escaped inside the
// JSON string, and the output ends with a newline.
const std::string k_flaky_answer =
    "{\"hookSpecificOutput\":{\"hookEventName\":\"UserPromptSubmit\",\"additionalContext\":"
    "\"Relevant project standard(s):\\n- flaky: Quarantine flaky tests.\\nFix them within a "
    "week.\"}}\n";

// A repository without suites: only its own two standards, and no skills.
class Hook : public ::testing::Test {
protected:
  Hook() {
    // A gap of 3 prompts, which the hold-back tests rely on.
    m_repo.write("quillstead.yaml", "version: 1\nreinject-after-prompts: 3\n");
    m_repo.write("docs/quillstead/always.md",
                 standard_text("always", "must-read: true\n", "Read the guide."));
    m_repo.write("docs/quillstead/flaky.md",
                 standard_text("flaky", "keywords: [flaky]\n",
                               "Quarantine flaky tests.\nFix them within a week."));
  }

  // Each run uses the repository as its working folder and redirects TMPDIR, so session state
  // stays inside this test's m_tmp.
  RunResult run(const std::string& event, const std::string& input,
                const std::string& tool = "claude-code") const {
    return run_quillstead({"adapter-hook", tool, "--event", event},
                          RunOptions{m_repo.path(), input, {{"TMPDIR", m_tmp.path().string()}}});
  }
  RunResult prompt(const std::string& input) const { return run("user-prompt-submit", input); }

  fs::path sessions() const { return m_tmp / "quillstead" / "sessions"; }
  std::string state(const std::string& id) const {
    return m_tmp.read(fs::path("quillstead") / "sessions" / (id + ".json"));
  }

  TempDir m_repo;
  TempDir m_tmp;
};

TEST_F(Hook, unmatched_prompt_prints_nothing_but_creates_the_session_state) {
  expect_silence(prompt("{\"session_id\":\"s1\",\"prompt\":\"x\"}"));
  // Even without a match the prompt is counted, and an empty last_injected_at is stored.
  EXPECT_EQ(state("s1"), "{\"prompt_count\":1,\"last_injected_at\":{}}");
}

TEST_F(Hook, repeated_match_is_held_back_for_the_configured_prompts) {
  const std::string input = "{\"session_id\":\"s1\",\"prompt\":\"A FLAKY test again\"}";
  // Both tools share one session state, so the count runs across adapters.
  const std::vector<std::string> tools = {"claude-code", "codex", "claude-code", "codex"};
  // With a gap of 3, flaky is injected at prompt 1, held back at prompts 2 and 3, and sent again
  // at prompt 4, where its record moves to 4.
  const std::vector<std::string> outputs = {k_flaky_answer, "", "", k_flaky_answer};
  const std::vector<std::string> states = {
      "{\"prompt_count\":1,\"last_injected_at\":{\"flaky\":1}}",
      "{\"prompt_count\":2,\"last_injected_at\":{\"flaky\":1}}",
      "{\"prompt_count\":3,\"last_injected_at\":{\"flaky\":1}}",
      "{\"prompt_count\":4,\"last_injected_at\":{\"flaky\":4}}"};
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const RunResult result = run("user-prompt-submit", input, tools[i]);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, outputs[i]) << "run " << i + 1;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(state("s1"), states[i]) << "run " << i + 1;
  }
}

TEST_F(Hook, without_reinject_setting_every_match_is_mentioned) {
  // Without reinject-after-prompts, every match is printed again and its record follows the count.
  m_repo.write("quillstead.yaml", "version: 1\n");
  const std::string input = "{\"session_id\":\"s1\",\"prompt\":\"flaky\"}";
  EXPECT_EQ(prompt(input).out, k_flaky_answer);
  EXPECT_EQ(prompt(input).out, k_flaky_answer);
  EXPECT_EQ(state("s1"), "{\"prompt_count\":2,\"last_injected_at\":{\"flaky\":2}}");
}

TEST_F(Hook, session_start_names_must_read_standards_and_stores_the_state_unchanged) {
  const std::string expected =
      "{\"hookSpecificOutput\":{\"hookEventName\":\"SessionStart\",\"additionalContext\":"
      "\"Relevant project standard(s):\\n- always: Read the guide.\"}}\n";
  // The prompt member is never read at session start.
  const std::string input = "{\"session_id\":\"s1\",\"prompt\":\"flaky\"}";
  // session-start prints only the must-read standard and leaves prompt_count at 0.
  RunResult result = run("session-start", input, "codex");
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(state("s1"), "{\"prompt_count\":0,\"last_injected_at\":{}}");

  // Existing state with an extra member and unsorted keys is read for its values. The rewrite
  // drops note, sorts the keys and keeps the count at 3.
  m_tmp.write("quillstead/sessions/s1.json",
              "{ \"note\": 1, \"last_injected_at\": {\"b\": 1, \"a\": 2}, \"prompt_count\": 3 }\n");
  result = run("session-start", input);
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(state("s1"), "{\"prompt_count\":3,\"last_injected_at\":{\"a\":2,\"b\":1}}");
}

TEST_F(Hook, the_settings_bring_keyword_forms_and_the_session_index) {
  m_repo.write("quillstead.yaml", "version: 1\nkeyword-forms: inflected\nsession-index: true\n");
  m_repo.write("docs/quillstead/merge.md",
               standard_text("merge", "keywords: [merge]\n", "Rebase."));
  // With session-index, the standards not named are listed after the must-read one by id and
  // title.
  EXPECT_EQ(run("session-start", "{\"session_id\":\"s1\"}", "codex").out,
            "{\"hookSpecificOutput\":{\"hookEventName\":\"SessionStart\",\"additionalContext\":"
            "\"Relevant project standard(s):\\n- always: Read the guide.\\n\\nOther project "
            "standard(s) \u2014 to read one, run `quillstead show <id>`:\\n- flaky: T\\n- merge: "
            "T\"}}\n");
  // With inflected forms, "Merging" matches merge, and FLAKY in capitals matches flaky. flaky is
  // printed first, although merge comes first in the prompt.
  EXPECT_EQ(
      prompt("{\"session_id\":\"s1\",\"prompt\":\"Merging the FLAKY branch\"}").out,
      "{\"hookSpecificOutput\":{\"hookEventName\":\"UserPromptSubmit\",\"additionalContext\":"
      "\"Relevant project standard(s):\\n- flaky: Quarantine flaky tests.\\nFix them within a "
      "week.\\n- merge: Rebase.\"}}\n");
  EXPECT_EQ(state("s1"), "{\"prompt_count\":1,\"last_injected_at\":{\"flaky\":1,\"merge\":1}}");
}

TEST_F(Hook, a_recorded_prompt_ahead_of_the_count_holds_the_match_back) {
  // With no prompt_count, the count becomes 1. flaky's record of 2 is ahead of it, so flaky is
  // held back and the record stays 2.
  m_tmp.write("quillstead/sessions/s1.json", "{\"last_injected_at\":{\"flaky\":2}}");
  expect_silence(prompt("{\"session_id\":\"s1\",\"prompt\":\"flaky\"}"));
  EXPECT_EQ(state("s1"), "{\"prompt_count\":1,\"last_injected_at\":{\"flaky\":2}}");
}

TEST_F(Hook, invalid_state_counts_as_fresh_and_is_overwritten) {
  // Unparsable text, a negative count and a duplicated key each count as invalid state.
  for (const std::string bad :
       {"not json", "{\"prompt_count\":-1}", "{\"prompt_count\":1,\"prompt_count\":1}"}) {
    m_tmp.write("quillstead/sessions/s1.json", bad);
    EXPECT_EQ(prompt("{\"session_id\":\"s1\",\"prompt\":\"flaky\"}").out, k_flaky_answer) << bad;
    EXPECT_EQ(state("s1"), "{\"prompt_count\":1,\"last_injected_at\":{\"flaky\":1}}") << bad;
  }
}

TEST_F(Hook, unusable_or_missing_session_id_answers_without_storing_anything) {
  // A missing id, a numeric id, or an id holding a path separator still gets an answer, but no
  // state folder is created.
  for (const std::string input :
       {"{\"prompt\":\"flaky\"}", "{\"session_id\":42,\"prompt\":\"flaky\"}",
        "{\"session_id\":\"../x\",\"prompt\":\"flaky\"}",
        "{\"session_id\":\"a/b\",\"prompt\":\"flaky\"}"}) {
    const RunResult result = prompt(input);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, k_flaky_answer) << input;
    EXPECT_EQ(result.err, "");
  }
  EXPECT_FALSE(fs::exists(m_tmp / "quillstead"));
}

TEST_F(Hook, dotted_or_empty_session_ids_name_files_inside_the_sessions_folder) {
  // These ids are stored as .json, ..json and ...json inside the sessions folder, since state
  // appends ".json" to the id.
  for (const std::string id : {"", ".", ".."}) {
    EXPECT_EQ(prompt("{\"session_id\":\"" + id + "\",\"prompt\":\"flaky\"}").out, k_flaky_answer);
    EXPECT_EQ(state(id), "{\"prompt_count\":1,\"last_injected_at\":{\"flaky\":1}}") << id;
  }
}

TEST_F(Hook, input_that_is_not_a_json_object_gives_no_prompt) {
  // Empty input, bare text, an array, an unterminated object, and an object whose prompt holds a
  // raw \xC3 byte are all rejected silently.
  const std::vector<std::string> inputs = {"", "flaky", "[\"flaky\"]", "{\"prompt\":\"flaky\"",
                                           "{\"prompt\":\"flaky \xC3\"}"};
  for (const std::string& input : inputs) {
    expect_silence(prompt(input));
  }
  EXPECT_FALSE(fs::exists(m_tmp / "quillstead"));
}

TEST_F(Hook, input_after_a_byte_order_mark_is_answered_and_recorded) {
  EXPECT_EQ(prompt("\xEF\xBB\xBF{\"session_id\":\"s1\",\"prompt\":\"flaky\"}").out, k_flaky_answer);
  EXPECT_EQ(state("s1"), "{\"prompt_count\":1,\"last_injected_at\":{\"flaky\":1}}");
}

TEST_F(Hook, repository_that_does_not_load_gives_nothing_and_stores_nothing) {
  // An unparsable configuration silences both events and keeps the state folder from being
  // created.
  m_repo.write("quillstead.yaml", "version: [\n");
  expect_silence(prompt("{\"session_id\":\"s1\",\"prompt\":\"flaky\"}"));
  expect_silence(run("session-start", "{\"session_id\":\"s1\"}"));
  EXPECT_FALSE(fs::exists(m_tmp / "quillstead"));
}

TEST_F(Hook, linked_state_file_is_left_alone_and_the_answer_still_printed) {
  // The state file is a symbolic link to another file; the hook must neither write through it nor
  // replace it.
  m_tmp.write("elsewhere.json", "{\"prompt_count\":7}");
  fs::create_directories(sessions());
  fs::create_symlink(m_tmp / "elsewhere.json", sessions() / "s1.json");
  EXPECT_EQ(prompt("{\"session_id\":\"s1\",\"prompt\":\"flaky\"}").out, k_flaky_answer);
  EXPECT_EQ(m_tmp.read("elsewhere.json"), "{\"prompt_count\":7}");
  EXPECT_TRUE(fs::is_symlink(sessions() / "s1.json"));
}

// What a JavaScript program's string length gives for UTF-8 text.
std::size_t utf16_units(const std::string& text) {
  std::size_t units = 0;
  for (const unsigned char byte : text) {
    units += (byte & 0xC0) != 0x80 ? 1 : 0;
    units += byte >= 0xF0 ? 1 : 0;
  }
  return units;
}

TEST_F(Hook, an_answer_over_the_agent_limit_names_what_it_leaves_out_and_brings_it_later) {
  // Three standards of 4,000 characters (8,000 bytes) each: two fit.
  std::string rule;
  // Each two-byte pair counts as one unit, so a rule is 4,000 units. Two rules and their headings
  // fit in 10,000 units, but a third does not.
  for (int i = 0; i < 4000; ++i) {
    rule += "\xC3\xA9";
  }
  for (const std::string id : {"big1", "big2", "big3"}) {
    m_repo.write("docs/quillstead/" + id + ".md", standard_text(id, "keywords: [big]\n", rule));
  }
  const std::string input = "{\"session_id\":\"s1\",\"prompt\":\"big\"}";

  RunResult result = prompt(input);
  EXPECT_EQ(result.status, 0);
  // Parsing does not throw; a discarded value means the output was not JSON.
  auto answer = nlohmann::json::parse(result.out, nullptr, false);
  ASSERT_FALSE(answer.is_discarded()) << result.out.substr(0, 200);
  std::string context = answer["hookSpecificOutput"]["additionalContext"].get<std::string>();
  // The limit is measured in UTF-16 units, not bytes.
  EXPECT_LE(utf16_units(context), 10000u);
  // rfind at position 0 only checks that the context starts with this text; whatever follows the
  // ellipsis is not compared.
  EXPECT_EQ(context.rfind("Relevant project standard(s):\n- big1: " + rule + "\n- big2: " + rule +
                              "\n\nLeft out to stay within the agent's 10,000-character limit: "
                              "big3. See them with: quillstead context --prompt \"\xE2\x80\xA6\"",
                          0),
            0u);
  // Only the printed standards are recorded, so big3 still counts as never injected.
  EXPECT_EQ(state("s1"), "{\"prompt_count\":1,\"last_injected_at\":{\"big1\":1,\"big2\":1}}");

  // At prompt 2, big1 and big2 are within the gap of 3, so only the left-out big3 is sent.
  result = prompt(input);
  answer = nlohmann::json::parse(result.out, nullptr, false);
  context = answer["hookSpecificOutput"]["additionalContext"].get<std::string>();
  EXPECT_EQ(context, "Relevant project standard(s):\n- big3: " + rule);
  EXPECT_EQ(state("s1"),
            "{\"prompt_count\":2,\"last_injected_at\":{\"big1\":1,\"big2\":1,\"big3\":2}}");
}

} // namespace
