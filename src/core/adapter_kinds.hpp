#pragma once

// The agent tools served and the hook events answered, with their command-line texts.

#include <string_view>

namespace quillstead {

enum class AdapterTool { claude_code, codex };
enum class AdapterHookEvent { user_prompt_submit, session_start };

constexpr std::string_view tool_text(AdapterTool tool) {
  return tool == AdapterTool::claude_code ? "claude-code" : "codex";
}

constexpr std::string_view event_text(AdapterHookEvent event) {
  return event == AdapterHookEvent::user_prompt_submit ? "user-prompt-submit" : "session-start";
}

// The key the agent tools use for the event ("UserPromptSubmit", "SessionStart").
constexpr std::string_view event_hook_key(AdapterHookEvent event) {
  return event == AdapterHookEvent::user_prompt_submit ? "UserPromptSubmit" : "SessionStart";
}

} // namespace quillstead
