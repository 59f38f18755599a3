#include "adapter_kinds.hpp"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace quillstead {
namespace {

TEST(AdapterKinds, every_name_finds_its_own_row) {
  std::set<std::string_view> names;
  for (const AdapterToolRow& row : adapter_tools()) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(find_adapter_tool(row.name), &adapter_tool(tool_of(row)));
    EXPECT_EQ(tool_text(tool_of(row)), row.name);
    // Not a static_assert: an object's address is no constant under the sanitizers.
    EXPECT_NE(row.protocol, nullptr);
    EXPECT_TRUE(names.insert(row.name).second);
  }
  for (const HookEventRow& row : hook_events()) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(find_hook_event(row.name), row.event);
    EXPECT_EQ(event_text(row.event), row.name);
    EXPECT_TRUE(names.insert(row.name).second);
  }
}

TEST(AdapterKinds, any_other_text_names_nothing) {
  for (const std::string text : {"", "Codex", "claude_code", "codex ", "claude", "zed",
                                 "session_start", "SessionStart", "user-prompt-submit\n"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(find_adapter_tool(text), nullptr);
    EXPECT_EQ(find_hook_event(text), std::nullopt);
  }
}

// An answer is written under the tool's own key for its event, so each names one event; Claude
// Code answers them all.
TEST(AdapterKinds, each_tool_names_each_event_it_answers_once) {
  for (const AdapterToolRow& tool : adapter_tools()) {
    std::set<AdapterHookEvent> answered;
    std::set<std::string_view> keys;
    for (const ToolEventKey& key : tool.events) {
      EXPECT_TRUE(answered.insert(key.event).second) << tool.name;
      EXPECT_TRUE(keys.insert(key.hook_key).second) << tool.name;
      EXPECT_EQ(event_hook_key(tool_of(tool), key.event), key.hook_key);
    }
  }
  for (const HookEventRow& event : hook_events()) {
    EXPECT_TRUE(event_hook_key(AdapterTool::claude_code, event.event)) << event.name;
  }
}

// Only the tool-use event picks calls, and by each tool's own names for them.
// Gemini CLI and Qwen Code pass on only what their after-tool events add.
TEST(AdapterKinds, the_tool_use_event_is_matched_to_each_tools_file_tools) {
  EXPECT_EQ(find_hook_event("pre-tool-use"), AdapterHookEvent::pre_tool_use);
  struct Expected {
    AdapterTool tool;
    std::string_view key;
    std::string_view matcher;
  };
  const Expected tools[] = {
      {AdapterTool::claude_code, "PreToolUse", "Read|Edit|Write"},
      {AdapterTool::codex, "PreToolUse", "apply_patch"},
      {AdapterTool::gemini_cli, "AfterTool", "^(read_file|write_file|replace)$"},
      {AdapterTool::copilot_cli, "preToolUse", "view|create|edit|apply_patch"},
      {AdapterTool::qwen_code, "PostToolUse", "^(read_file|write_file|edit)$"},
  };
  for (const Expected& expected : tools) {
    for (const ToolEventKey& key : adapter_tool(expected.tool).events) {
      const bool tool_use = key.event == AdapterHookEvent::pre_tool_use;
      EXPECT_EQ(key.matcher, tool_use ? expected.matcher : "")
          << tool_text(expected.tool) << " " << key.hook_key;
      EXPECT_EQ(key.hook_key == expected.key, tool_use) << tool_text(expected.tool);
    }
  }
}

} // namespace
} // namespace quillstead
