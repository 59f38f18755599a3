/*
 * Tests read_hook_inputs, which parses the JSON text an agent tool hands to a hook and returns, as
 * optionals, the members the given event needs. A parameterized suite pins down when the prompt
 * member is taken: the input must be exactly one JSON object in valid UTF-8, with optional
 * surrounding whitespace and at most one leading byte order mark, and the member must be a string.
 * The remaining tests check which members each event reads, how a failed tool call and unusable
 * session ids are dropped, and that the member names can be swapped per tool.
 */
#include "adapters/hook_input.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>

namespace quillstead::adapters {
namespace {

// ---- the agent tool's event ----

struct FieldCase {
  // Raw bytes handed to read_hook_inputs; the escapes in the cases are C++ escapes, so JSON
  // escapes appear with doubled backslashes.
  std::string input;
  // Expected prompt, nullopt wherever the input or the member is rejected.
  std::optional<std::string> prompt;
};

// Keeps test names readable in CTest's listing.
void PrintTo(const FieldCase& c, std::ostream* os) {
  // Printable ASCII is written as is and every other byte as a two-digit lowercase hex escape, so
  // 0x0A prints as \x0a and a lone 0xC3 as \xc3; only the input is printed, not the expected
  // prompt.
  for (const unsigned char byte : c.input) {
    if (byte >= 0x20 && byte < 0x7f) {
      *os << byte;
    } else {
      *os << "\\x"
          << "0123456789abcdef"[byte >> 4] << "0123456789abcdef"[byte & 15];
    }
  }
}

// Fixture with no state of its own; each FieldCase below becomes one test instance.
class ReadPrompt : public ::testing::TestWithParam<FieldCase> {};

// Every case is read as a user-prompt event, the event under which a prompt is read.
TEST_P(ReadPrompt, takes_the_member_only_when_it_is_a_string) {
  EXPECT_EQ(read_hook_inputs(GetParam().input, AdapterHookEvent::user_prompt_submit).prompt,
            GetParam().prompt);
}

// Duplicate members resolve to the last one, so a later non-string prompt yields nullopt even
// after a string one. A prompt nested in another object, a non-object top level, a second value
// after the object, an unclosed object and a truncated UTF-8 sequence all yield nullopt. The last
// case has length 15: the 14 bytes of the object plus a NUL, which counts as trailing content
// rather than the end of input.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadPrompt,
    ::testing::Values(
        FieldCase{"{\"prompt\":\"  fix it \\n\"}", "  fix it \n"},
        FieldCase{"\n{\"a\":1, \"prompt\" : \"x\"}\n\t ", "x"},
        FieldCase{"{\"prompt\":\"caf\xC3\xA9 \\u2014\"}", "caf\xC3\xA9 \xE2\x80\x94"},
        FieldCase{"{\"prompt\":\"x\",\"prompt\":\"y\"}", "y"},
        FieldCase{"{\"prompt\":\"x\",\"prompt\":1}", std::nullopt},
        FieldCase{"{\"prompt\":42}", std::nullopt}, FieldCase{"{\"prompt\":null}", std::nullopt},
        FieldCase{"{\"prompt\":{\"prompt\":\"x\"}}", std::nullopt},
        FieldCase{"{\"other\":\"x\"}", std::nullopt}, FieldCase{"[\"prompt\"]", std::nullopt},
        FieldCase{"\"prompt\"", std::nullopt}, FieldCase{"", std::nullopt},
        FieldCase{"{\"prompt\":\"x\"} {}", std::nullopt},
        FieldCase{"{\"prompt\":\"x\"", std::nullopt},
        FieldCase{std::string("{\"prompt\":\"caf\xC3\"}"), std::nullopt},
        FieldCase{std::string("\xEF\xBB\xBF{\"prompt\":\"x\"}"), "x"},
        FieldCase{std::string("\xEF\xBB\xBF\xEF\xBB\xBF{\"prompt\":\"x\"}"), std::nullopt},
        FieldCase{std::string(" \xEF\xBB\xBF{\"prompt\":\"x\"}"), std::nullopt},
        FieldCase{std::string("{\"prompt\":\"x\"}\0", 15), std::nullopt}));

TEST(ReadHookInputs, takes_prompt_and_session_of_a_prompt_event) {
  // The cwd member is present but unchecked here, and the trailing newline after the object is
  // accepted.
  const auto inputs =
      read_hook_inputs("{\"session_id\":\"fbbe3917\",\"cwd\":\"/p\",\"prompt\":\"Flaky test?\"}\n",
                       AdapterHookEvent::user_prompt_submit);
  EXPECT_EQ(inputs.prompt, "Flaky test?");
  EXPECT_EQ(inputs.session_id, "fbbe3917");
}

TEST(ReadHookInputs, never_reads_the_prompt_at_session_start) {
  // A string prompt is ignored under session_start, while the session id is still read.
  const auto inputs =
      read_hook_inputs("{\"session_id\":\"s1\",\"prompt\":\"x\"}", AdapterHookEvent::session_start);
  EXPECT_EQ(inputs.prompt, std::nullopt);
  EXPECT_EQ(inputs.session_id, "s1");
}

TEST(ReadHookInputs, takes_the_source_of_a_session_start_only) {
  const std::string input = "{\"session_id\":\"s1\",\"source\":\"compact\"}";
  // The same input read under user_prompt_submit drops source, so source depends on the event, not
  // on its presence.
  EXPECT_EQ(read_hook_inputs(input, AdapterHookEvent::session_start).source, "compact");
  EXPECT_EQ(read_hook_inputs(input, AdapterHookEvent::user_prompt_submit).source, std::nullopt);
}

TEST(ReadHookInputs, takes_a_file_tools_path_and_only_the_patch_tools_command) {
  const auto read = read_hook_inputs(
      "{\"session_id\":\"s1\",\"cwd\":\"/p\",\"tool_name\":\"Read\","
      "\"tool_input\":{\"file_path\":\"/p/a.py\",\"command\":\"*** Add File: x\"}}\n",
      AdapterHookEvent::pre_tool_use);
  // file_path comes from tool_input whatever the tool, but command is taken as a patch only when
  // tool_name is apply_patch, so the Read call's command is ignored.
  EXPECT_EQ(read.cwd, "/p");
  EXPECT_EQ(read.file_path, "/p/a.py");
  EXPECT_EQ(read.patch, std::nullopt);
  EXPECT_EQ(read.prompt, std::nullopt);

  const auto patch = read_hook_inputs(
      "{\"cwd\":\"/p\",\"tool_name\":\"apply_patch\",\"tool_input\":{\"command\":\"*** Begin "
      "Patch\"}}",
      AdapterHookEvent::pre_tool_use);
  // For apply_patch the command becomes the patch and no file path is reported.
  EXPECT_EQ(patch.patch, "*** Begin Patch");
  EXPECT_EQ(patch.file_path, std::nullopt);

  // A tool_input that is not an object, a command that is not a string and a file_path that is not
  // a string each leave both members empty; the input is streamed into the failure message to tell
  // the cases apart.
  for (const std::string input :
       {"{\"tool_name\":\"apply_patch\",\"tool_input\":\"*** Add File: x\"}",
        "{\"tool_name\":\"apply_patch\",\"tool_input\":{\"command\":[\"x\"]}}",
        "{\"tool_input\":{\"file_path\":42}}"}) {
    const auto inputs = read_hook_inputs(input, AdapterHookEvent::pre_tool_use);
    EXPECT_FALSE(inputs.patch || inputs.file_path) << input;
  }
  // Outside pre_tool_use no file path is read, even when tool_input carries one.
  EXPECT_EQ(read_hook_inputs("{\"cwd\":\"/p\",\"tool_input\":{\"file_path\":\"/p/a\"}}",
                             AdapterHookEvent::user_prompt_submit)
                .file_path,
            std::nullopt);
}

// An after-tool event of a call that failed: the tool drops any added context.
TEST(ReadHookInputs, a_call_reported_as_failed_names_no_file) {
  // The call text stops inside the outer object, so each response string below supplies
  // tool_response and the closing braces.
  const std::string call =
      R"({"session_id":"s","cwd":"/p","tool_name":"read_file","tool_input":{"file_path":"a.sql"},)";
  const auto failed = read_hook_inputs(
      call + R"("tool_response":{"llmContent":"x","error":{"message":"File not found"}}})",
      AdapterHookEvent::pre_tool_use);
  // An error object inside tool_response drops file_path, while session_id is still read.
  EXPECT_EQ(failed.file_path, std::nullopt);
  EXPECT_EQ(failed.session_id, "s");
  // An absent error member and an explicit null one both keep the path.
  for (const std::string response : {R"("tool_response":{"llmContent":"x"}})",
                                     R"("tool_response":{"llmContent":"x","error":null}})"}) {
    EXPECT_EQ(read_hook_inputs(call + response, AdapterHookEvent::pre_tool_use).file_path, "a.sql")
        << response;
  }
}

TEST(ReadHookInputs, treats_ids_unusable_as_file_names_as_absent) {
  // Ids with a slash and ids with an escaped NUL are reported as absent, and the prompt beside
  // them is still read.
  for (const std::string id : {"../x", "a/b", "/", "\\u0000", "a\\u0000b"}) {
    const auto inputs = read_hook_inputs("{\"session_id\":\"" + id + "\",\"prompt\":\"p\"}",
                                         AdapterHookEvent::user_prompt_submit);
    EXPECT_EQ(inputs.session_id, std::nullopt) << id;
    EXPECT_EQ(inputs.prompt, "p");
  }
  // None of these contain a slash or a NUL, so each is kept: the empty id, dot-only names, a
  // leading dot and an id holding a single backslash once its JSON escape is decoded.
  for (const std::string id : {"", ".", "..", "...", ".x", "a..b", "a\\\\b"}) {
    EXPECT_TRUE(read_hook_inputs("{\"session_id\":\"" + id + "\"}", AdapterHookEvent::session_start)
                    .session_id)
        << id;
  }
  // A non-string id is absent rather than converted.
  EXPECT_EQ(read_hook_inputs("{\"session_id\":42}", AdapterHookEvent::session_start).session_id,
            std::nullopt);
}

TEST(ReadHookInputs, reads_the_member_names_a_tool_uses) {
  // The first name replaces the session id member and the second the prompt member; with the
  // camel-case names the snake-case session_id in the same input is ignored, while the default
  // names read it.
  const HookInputNames camel_case{"sessionId", "prompt"};
  const std::string input = "{\"sessionId\":\"c1\",\"session_id\":\"s1\",\"prompt\":\"p\"}";
  EXPECT_EQ(read_hook_inputs(input, AdapterHookEvent::user_prompt_submit, camel_case).session_id,
            "c1");
  EXPECT_EQ(read_hook_inputs(input, AdapterHookEvent::user_prompt_submit).session_id, "s1");
}

} // namespace
} // namespace quillstead::adapters
