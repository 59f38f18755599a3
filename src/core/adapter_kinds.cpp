#include "adapter_kinds.hpp"

#include "adapters/claude_code_protocol.hpp"
#include "adapters/copilot_cli_protocol.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace quillstead {
namespace {

constexpr HookEventRow k_events[] = {
    {AdapterHookEvent::user_prompt_submit, "user-prompt-submit"},
    {AdapterHookEvent::session_start, "session-start"},
    {AdapterHookEvent::pre_tool_use, "pre-tool-use"},
};

// The tool-use event fires for the calls its matcher names: Claude Code's three
// file tools, and Codex's patch tool (Codex reads files through the shell, which
// names no path, and edits them through patches).
constexpr ToolEventKey k_claude_code_event_keys[] = {
    {AdapterHookEvent::user_prompt_submit, "UserPromptSubmit"},
    {AdapterHookEvent::session_start, "SessionStart"},
    {AdapterHookEvent::pre_tool_use, "PreToolUse", "Read|Edit|Write"},
};

// Codex reads Claude Code's hook layout, event keys included.
constexpr ToolEventKey k_codex_event_keys[] = {
    {AdapterHookEvent::user_prompt_submit, "UserPromptSubmit"},
    {AdapterHookEvent::session_start, "SessionStart"},
    {AdapterHookEvent::pre_tool_use, "PreToolUse", "apply_patch"},
};

// Gemini CLI's prompt event is its own; it refuses an entry under "UserPromptSubmit".
// It drops what its before-tool event adds and passes on what its after-tool
// event adds, appended to the call's result: the answer for the call's files
// reaches the same next request from there. Its matchers are regular
// expressions searched in the tool's name, hence the anchors.
constexpr ToolEventKey k_gemini_cli_event_keys[] = {
    {AdapterHookEvent::user_prompt_submit, "BeforeAgent"},
    {AdapterHookEvent::session_start, "SessionStart"},
    {AdapterHookEvent::pre_tool_use, "AfterTool", "^(read_file|write_file|replace)$"},
};

// Qwen Code's keys are Claude Code's, listed apart so that an event added for
// Claude Code alone does not reach Qwen Code's file with it. Like Gemini CLI, it
// drops what its PreToolUse adds and passes on what its PostToolUse adds.
constexpr ToolEventKey k_qwen_code_event_keys[] = {
    {AdapterHookEvent::user_prompt_submit, "UserPromptSubmit"},
    {AdapterHookEvent::session_start, "SessionStart"},
    {AdapterHookEvent::pre_tool_use, "PostToolUse", "^(read_file|write_file|edit)$"},
};

// Copilot CLI offers view, create and edit, or view and apply_patch, by model.
constexpr ToolEventKey k_copilot_cli_event_keys[] = {
    {AdapterHookEvent::user_prompt_submit, "userPromptSubmitted"},
    {AdapterHookEvent::session_start, "sessionStart"},
    {AdapterHookEvent::pre_tool_use, "preToolUse", "view|create|edit|apply_patch"},
};

// Gemini CLI, Copilot CLI and Qwen Code all read skills from .agents/skills, as
// Codex does, so that enabling several of them installs each skill once.
// Gemini CLI and Qwen Code skip comments in their settings.json.
constexpr AdapterToolRow k_tools[] = {
    {.name = "claude-code",
     .hook_file = ".claude/settings.json",
     .skills_directory = ".claude/skills",
     .events = k_claude_code_event_keys,
     .protocol = &adapters::k_claude_code_protocol,
     .entries_also_run_by_copilot_cli = true},
    {.name = "codex",
     .hook_file = ".codex/hooks.json",
     .skills_directory = ".agents/skills",
     .events = k_codex_event_keys,
     .protocol = &adapters::k_claude_code_protocol},
    {.name = "gemini-cli",
     .hook_file = ".gemini/settings.json",
     .skills_directory = ".agents/skills",
     .events = k_gemini_cli_event_keys,
     .protocol = &adapters::k_claude_code_protocol,
     .prompt_context_tag = "hook_context",
     .hook_file_comments = true},
    {.name = "copilot-cli",
     .hook_file = ".github/hooks/quillstead.json",
     .skills_directory = ".agents/skills",
     .events = k_copilot_cli_event_keys,
     .protocol = &adapters::k_copilot_cli_protocol},
    {.name = "qwen-code",
     .hook_file = ".qwen/settings.json",
     .skills_directory = ".agents/skills",
     .events = k_qwen_code_event_keys,
     .protocol = &adapters::k_claude_code_protocol,
     .prompt_event_per_step = true,
     .hook_file_comments = true},
};

// Rows stand in the order of their enum values, so a value is its row's index.
template <typename Row, std::size_t count>
constexpr bool in_enum_order(const Row (&rows)[count], auto key) {
  for (std::size_t i = 0; i < count; ++i) {
    if (static_cast<std::size_t>(key(rows[i])) != i) {
      return false;
    }
  }
  return true;
}
static_assert(in_enum_order(k_events, [](const HookEventRow& row) { return row.event; }));
// Each named tool value is the index of its row.
constexpr bool names_its_row(AdapterTool tool, std::string_view name) {
  return k_tools[static_cast<std::size_t>(tool)].name == name;
}
static_assert(names_its_row(AdapterTool::claude_code, "claude-code") &&
              names_its_row(AdapterTool::codex, "codex") &&
              names_its_row(AdapterTool::gemini_cli, "gemini-cli") &&
              names_its_row(AdapterTool::copilot_cli, "copilot-cli") &&
              names_its_row(AdapterTool::qwen_code, "qwen-code"));

} // namespace

std::span<const HookEventRow> hook_events() {
  return k_events;
}
std::span<const AdapterToolRow> adapter_tools() {
  return k_tools;
}

const AdapterToolRow* find_adapter_tool(std::string_view name) {
  const auto* found = std::find_if(std::begin(k_tools), std::end(k_tools),
                                   [&](const AdapterToolRow& row) { return row.name == name; });
  return found == std::end(k_tools) ? nullptr : found;
}

std::optional<AdapterHookEvent> find_hook_event(std::string_view name) {
  const auto* found = std::find_if(std::begin(k_events), std::end(k_events),
                                   [&](const HookEventRow& row) { return row.name == name; });
  if (found == std::end(k_events)) {
    return std::nullopt;
  }
  return found->event;
}

const AdapterToolRow& adapter_tool(AdapterTool tool) {
  return k_tools[static_cast<std::size_t>(tool)];
}

AdapterTool tool_of(const AdapterToolRow& row) {
  return static_cast<AdapterTool>(&row - std::begin(k_tools));
}

std::string_view tool_text(AdapterTool tool) {
  return adapter_tool(tool).name;
}

std::string_view event_text(AdapterHookEvent event) {
  return k_events[static_cast<std::size_t>(event)].name;
}

std::optional<std::string_view> event_hook_key(AdapterTool tool, AdapterHookEvent event) {
  for (const ToolEventKey& key : adapter_tool(tool).events) {
    if (key.event == event) {
      return key.hook_key;
    }
  }
  return std::nullopt;
}

} // namespace quillstead
