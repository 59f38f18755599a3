/*
 * Tests the protocol layer that reads a tool's hook event into HookInputs and writes the answer in
 * that tool's shape. users_text drops leading tag blocks. read_tool_event picks each tool's member
 * names and marks Qwen's empty prompts as steps of the turn. hook_specific_output_json builds the
 * Claude Code answer, and answer_for_tool wraps context text per tool and event, refusing text
 * that is not UTF-8.
 */
#include "adapters/claude_code_protocol.hpp"
#include "adapters/tool_protocol.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quillstead::adapters {
namespace {

// Reads the input as a user_prompt_submit event, the event the prompt and session checks need.
HookInputs read_prompt(AdapterTool tool, const std::string& input) {
  return read_tool_event(tool, input, AdapterHookEvent::user_prompt_submit);
}

TEST(UsersText, earlier_answers_in_front_are_dropped_only_for_the_tag) {
  struct Case {
    std::string prompt;
    std::string users_text;
  };
  const std::vector<Case> cases = {
      {"<hook_context>a flaky rule</hook_context>\n\nHello", "Hello"},
      {"<hook_context>one</hook_context>\n<hook_context>two</hook_context>\n\nHi", "Hi"},
      {"<hook_context>only context</hook_context>\n", ""},
      // Unclosed, or not in front: the user's own text, kept whole.
      {"<hook_context>never closed\n\nHello", "<hook_context>never closed\n\nHello"},
      {"Hello <hook_context>x</hook_context>", "Hello <hook_context>x</hook_context>"},
      {" <hook_context>x</hook_context> Hi", " <hook_context>x</hook_context> Hi"},
      {"", ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.prompt);
    // The tag is passed in by the caller.
    EXPECT_EQ(users_text("hook_context", test.prompt), test.users_text);
    // An empty tag strips nothing, so every prompt comes back whole.
    EXPECT_EQ(users_text("", test.prompt), test.prompt);
  }
}

TEST(ReadToolEvent, only_gemini_prompts_lose_the_earlier_answers) {
  // The block is followed by a space rather than a blank line, and for gemini_cli that space goes
  // with it. Both session members are given so each tool finds its own.
  const std::string input =
      R"({"prompt":"<hook_context>x</hook_context> Hi","session_id":"s","sessionId":"s"})";
  EXPECT_EQ(read_prompt(AdapterTool::gemini_cli, input).prompt, "Hi");
  for (const AdapterTool tool : {AdapterTool::claude_code, AdapterTool::codex,
                                 AdapterTool::copilot_cli, AdapterTool::qwen_code}) {
    // tool_text names the failing tool in the message.
    EXPECT_EQ(read_prompt(tool, input).prompt, "<hook_context>x</hook_context> Hi")
        << tool_text(tool);
  }
}

TEST(ReadToolEvent, each_tool_names_the_session_by_its_own_member) {
  const std::string input = R"({"session_id":"snake","sessionId":"camel","prompt":"p"})";
  EXPECT_EQ(read_prompt(AdapterTool::claude_code, input).session_id, "snake");
  EXPECT_EQ(read_prompt(AdapterTool::gemini_cli, input).session_id, "snake");
  EXPECT_EQ(read_prompt(AdapterTool::qwen_code, input).session_id, "snake");
  // Only copilot_cli reads the camelCase member.
  EXPECT_EQ(read_prompt(AdapterTool::copilot_cli, input).session_id, "camel");
}

// Copilot names a tool call in its own members, and its patch tool's input is
// the patch text itself; the other tools use Claude Code's names.
TEST(ReadToolEvent, each_tool_names_a_tool_call_by_its_own_members) {
  const auto read = [](AdapterTool tool, const std::string& input) {
    return read_tool_event(tool, input, AdapterHookEvent::pre_tool_use);
  };
  // Copilot's cwd is read at the top level, and the path argument of its view call becomes
  // file_path.
  const auto view = read(AdapterTool::copilot_cli,
                         R"({"cwd":"/p","toolName":"view","toolArgs":{"path":"/p/a.py"}})");
  EXPECT_EQ(view.cwd, "/p");
  EXPECT_EQ(view.file_path, "/p/a.py");
  const std::string patch = R"({"toolName":"apply_patch","toolArgs":"*** Add File: a.sql\n"})";
  EXPECT_EQ(read(AdapterTool::copilot_cli, patch).patch, "*** Add File: a.sql\n");
  // Codex reads no patch from Copilot's members.
  EXPECT_EQ(read(AdapterTool::codex, patch).patch, std::nullopt);
  const std::string claude_read = R"({"tool_name":"read_file","tool_input":{"file_path":"a.py"}})";
  for (const AdapterTool tool : {AdapterTool::gemini_cli, AdapterTool::qwen_code}) {
    EXPECT_EQ(read(tool, claude_read).file_path, "a.py");
  }
  // Copilot ignores tool_input, so the Claude Code shape gives it no file path.
  EXPECT_EQ(read(AdapterTool::copilot_cli, claude_read).file_path, std::nullopt);
}

TEST(ReadToolEvent, only_qwens_empty_prompt_events_are_steps_of_the_turn) {
  const auto step = [](AdapterTool tool, const std::string& input,
                       AdapterHookEvent event = AdapterHookEvent::user_prompt_submit) {
    // The step flag is set while reading, so it comes straight from the event record.
    return read_tool_event(tool, input, event).step_of_the_turn;
  };
  // A missing prompt, another event or another tool is not a step; only Qwen's empty prompt on
  // user_prompt_submit is.
  EXPECT_TRUE(step(AdapterTool::qwen_code, R"({"session_id":"q","prompt":""})"));
  EXPECT_FALSE(step(AdapterTool::qwen_code, R"({"session_id":"q","prompt":"flaky"})"));
  EXPECT_FALSE(step(AdapterTool::qwen_code, R"({"session_id":"q"})"));
  EXPECT_FALSE(step(AdapterTool::qwen_code, R"({"prompt":""})", AdapterHookEvent::session_start));
  EXPECT_FALSE(step(AdapterTool::claude_code, R"({"session_id":"c","prompt":""})"));
}

TEST(AnsweredByAnotherEntry, only_claude_code_entries_run_by_copilot) {
  // Only the exact text "1" with claude_code answers true; nullptr stands for no value.
  EXPECT_TRUE(answered_by_another_entry(AdapterTool::claude_code, "1"));
  EXPECT_FALSE(answered_by_another_entry(AdapterTool::claude_code, nullptr));
  EXPECT_FALSE(answered_by_another_entry(AdapterTool::claude_code, ""));
  EXPECT_FALSE(answered_by_another_entry(AdapterTool::claude_code, "true"));
  EXPECT_FALSE(answered_by_another_entry(AdapterTool::copilot_cli, "1"));
  EXPECT_FALSE(answered_by_another_entry(AdapterTool::codex, "1"));
}

TEST(HookSpecificOutputJson, is_one_compact_line_with_utf8_raw_and_controls_escaped) {
  // The context mixes a newline, quotes, a backslash, a tab, byte 0x1f, multi-byte UTF-8, a slash
  // and byte 0x7f.
  const auto text = hook_specific_output_json("UserPromptSubmit",
                                              "a\nb \"q\" \\ \t\x1f \xE2\x80\x94 \xC3\xA9 / \x7f");
  EXPECT_EQ(
      text,
      "{\"hookSpecificOutput\":{\"hookEventName\":\"UserPromptSubmit\","
      "\"additionalContext\":\"a\\nb \\\"q\\\" \\\\ \\t\\u001f \xE2\x80\x94 \xC3\xA9 / \x7f\"}}");
}

TEST(AnswerForTool, each_tool_gets_its_own_shape_and_event_key) {
  struct Case {
    AdapterTool tool;
    AdapterHookEvent event;
    std::string answer;
  };
  const std::string prompt_answer =
      R"({"hookSpecificOutput":{"hookEventName":"UserPromptSubmit","additionalContext":"x\n—"}})";
  const std::string tool_use_answer =
      R"({"hookSpecificOutput":{"hookEventName":"PreToolUse","additionalContext":"x\n—"}})";
  // Each tool and event gets the same escaped context. Only the event key, or Copilot's flat
  // wrapping, differs.
  const std::vector<Case> cases = {
      {AdapterTool::claude_code, AdapterHookEvent::user_prompt_submit, prompt_answer},
      {AdapterTool::codex, AdapterHookEvent::user_prompt_submit, prompt_answer},
      {AdapterTool::qwen_code, AdapterHookEvent::user_prompt_submit, prompt_answer},
      {AdapterTool::gemini_cli, AdapterHookEvent::user_prompt_submit,
       R"({"hookSpecificOutput":{"hookEventName":"BeforeAgent","additionalContext":"x\n—"}})"},
      {AdapterTool::copilot_cli, AdapterHookEvent::user_prompt_submit,
       R"({"additionalContext":"x\n—"})"},
      {AdapterTool::claude_code, AdapterHookEvent::pre_tool_use, tool_use_answer},
      {AdapterTool::codex, AdapterHookEvent::pre_tool_use, tool_use_answer},
      {AdapterTool::gemini_cli, AdapterHookEvent::pre_tool_use,
       R"({"hookSpecificOutput":{"hookEventName":"AfterTool","additionalContext":"x\n—"}})"},
      {AdapterTool::qwen_code, AdapterHookEvent::pre_tool_use,
       R"({"hookSpecificOutput":{"hookEventName":"PostToolUse","additionalContext":"x\n—"}})"},
      {AdapterTool::copilot_cli, AdapterHookEvent::pre_tool_use, R"({"additionalContext":"x\n—"})"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(tool_text(test.tool)) + " " + std::string(event_text(test.event)));
    // SCOPED_TRACE names both tool and event, since one failing case would not show which pair it
    // was.
    EXPECT_EQ(answer_for_tool(test.tool, test.event, "x\n\xE2\x80\x94"), test.answer);
  }
}

TEST(AnswerForTool, text_that_is_not_utf8_gives_no_answer) {
  // The text ends on a lead byte with no continuation, so it is not UTF-8. Every row of
  // adapter_tools(), mapped through tool_of, must give nullopt.
  for (const AdapterToolRow& tool : adapter_tools()) {
    EXPECT_EQ(answer_for_tool(tool_of(tool), AdapterHookEvent::session_start, "caf\xC3"),
              std::nullopt)
        << tool.name;
  }
}

} // namespace
} // namespace quillstead::adapters
