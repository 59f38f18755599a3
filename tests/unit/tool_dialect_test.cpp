/*
 * Tests how each adapter tool's dialect is read and answered. It covers which tool strips earlier
 * answers from a prompt, which JSON members name the session and the tool call, when a prompt
 * event is only a step of the turn, and how a Claude Code-shaped answer is reshaped for each tool.
 */
#include "adapters/tool_dialect.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quillstead::adapters {
namespace {

TEST(ToolUsersText, gemini_prompts_lose_the_earlier_answers_in_front_only) {
  struct Case {
    std::string prompt;
    std::string users_text;
  };
  // Any number of leading blocks are dropped together with the blank line after them. A prompt
  // holding only context becomes empty.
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
    EXPECT_EQ(tool_users_text(AdapterTool::gemini_cli, test.prompt), test.users_text);
  }
  // Every tool other than gemini_cli returns the prompt unchanged, context blocks included.
  for (const AdapterTool tool : {AdapterTool::claude_code, AdapterTool::codex,
                                 AdapterTool::copilot_cli, AdapterTool::qwen_code}) {
    EXPECT_EQ(tool_users_text(tool, cases[0].prompt), cases[0].prompt);
  }
}

TEST(ToolHookInputs, each_tool_names_the_session_by_its_own_member) {
  // The input carries both spellings, so each tool's choice shows: session_id for three tools,
  // sessionId for copilot_cli.
  const std::string input = R"({"session_id":"snake","sessionId":"camel","prompt":"p"})";
  const auto id = [&](AdapterTool tool) {
    return read_tool_hook_inputs(tool, input, AdapterHookEvent::user_prompt_submit).session_id;
  };
  EXPECT_EQ(id(AdapterTool::claude_code), "snake");
  EXPECT_EQ(id(AdapterTool::gemini_cli), "snake");
  EXPECT_EQ(id(AdapterTool::qwen_code), "snake");
  EXPECT_EQ(id(AdapterTool::copilot_cli), "camel");
}

// Copilot names a tool call in its own members, and its patch tool's input is
// the patch text itself; the other tools use Claude Code's names.
TEST(ToolHookInputs, each_tool_names_a_tool_call_by_its_own_members) {
  const auto read = [](AdapterTool tool, const std::string& input) {
    return read_tool_hook_inputs(tool, input, AdapterHookEvent::pre_tool_use);
  };
  // cwd is read at the top level, and the path argument of Copilot's view call fills file_path.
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
  // Copilot does not read tool_input, so Claude Code's shape gives it no file path.
  EXPECT_EQ(read(AdapterTool::copilot_cli, claude_read).file_path, std::nullopt);
}

TEST(StepOfTheTurn, only_qwens_empty_prompt_events) {
  const auto step = [](AdapterTool tool, const std::string& input,
                       AdapterHookEvent event = AdapterHookEvent::user_prompt_submit) {
    return step_of_the_turn(tool, event, read_tool_hook_inputs(tool, input, event));
  };
  // Only an empty prompt counts. A missing prompt, another event or another tool gives false.
  EXPECT_TRUE(step(AdapterTool::qwen_code, R"({"session_id":"q","prompt":""})"));
  EXPECT_FALSE(step(AdapterTool::qwen_code, R"({"session_id":"q","prompt":"flaky"})"));
  EXPECT_FALSE(step(AdapterTool::qwen_code, R"({"session_id":"q"})"));
  EXPECT_FALSE(step(AdapterTool::qwen_code, R"({"prompt":""})", AdapterHookEvent::session_start));
  EXPECT_FALSE(step(AdapterTool::claude_code, R"({"session_id":"c","prompt":""})"));
}

TEST(AnsweredByAnotherEntry, only_claude_code_entries_run_by_copilot) {
  // Only the exact text "1" with claude_code gives true. A null pointer, empty text, "true" or
  // another tool gives false.
  EXPECT_TRUE(answered_by_another_entry(AdapterTool::claude_code, "1"));
  EXPECT_FALSE(answered_by_another_entry(AdapterTool::claude_code, nullptr));
  EXPECT_FALSE(answered_by_another_entry(AdapterTool::claude_code, ""));
  EXPECT_FALSE(answered_by_another_entry(AdapterTool::claude_code, "true"));
  EXPECT_FALSE(answered_by_another_entry(AdapterTool::copilot_cli, "1"));
  EXPECT_FALSE(answered_by_another_entry(AdapterTool::codex, "1"));
}

TEST(AnswerInToolShape, claude_code_shaped_answers_stay_byte_for_byte) {
  const std::string answer = R"({"hookSpecificOutput":{"hookEventName":"UserPromptSubmit",)"
                             R"("additionalContext":"x\n\u2014"}})";
  for (const AdapterTool tool :
       {AdapterTool::claude_code, AdapterTool::codex, AdapterTool::qwen_code}) {
    EXPECT_EQ(answer_in_tool_shape(tool, AdapterHookEvent::user_prompt_submit, answer), answer);
  }
  // Gemini renames the event to BeforeAgent and writes the JSON anew, so the escape comes out as
  // the raw dash. Copilot keeps only additionalContext, at the top level.
  EXPECT_EQ(
      answer_in_tool_shape(AdapterTool::gemini_cli, AdapterHookEvent::user_prompt_submit, answer),
      R"({"hookSpecificOutput":{"hookEventName":"BeforeAgent","additionalContext":"x\n—"}})");
  EXPECT_EQ(
      answer_in_tool_shape(AdapterTool::copilot_cli, AdapterHookEvent::user_prompt_submit, answer),
      R"({"additionalContext":"x\n—"})");
  // Input that is not JSON gives no answer rather than an error.
  EXPECT_EQ(
      answer_in_tool_shape(AdapterTool::copilot_cli, AdapterHookEvent::session_start, "not json"),
      std::nullopt);
}

// The tool-use answer names the event it is entered under in each tool.
TEST(AnswerInToolShape, tool_use_answers_name_each_tools_own_event) {
  const std::string answer =
      R"({"hookSpecificOutput":{"hookEventName":"PreToolUse","additionalContext":"x"}})";
  const auto shaped = [&](AdapterTool tool) {
    return answer_in_tool_shape(tool, AdapterHookEvent::pre_tool_use, answer);
  };
  EXPECT_EQ(shaped(AdapterTool::claude_code), answer);
  EXPECT_EQ(shaped(AdapterTool::codex), answer);
  // For a tool-use answer, Gemini names AfterTool and Qwen PostToolUse in place of PreToolUse.
  EXPECT_EQ(shaped(AdapterTool::gemini_cli),
            R"({"hookSpecificOutput":{"hookEventName":"AfterTool","additionalContext":"x"}})");
  EXPECT_EQ(shaped(AdapterTool::qwen_code),
            R"({"hookSpecificOutput":{"hookEventName":"PostToolUse","additionalContext":"x"}})");
  EXPECT_EQ(shaped(AdapterTool::copilot_cli), R"({"additionalContext":"x"})");
}

} // namespace
} // namespace quillstead::adapters
