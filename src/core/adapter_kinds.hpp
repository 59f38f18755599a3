#pragma once

// The agent tools served and the hook events answered. Every text that names
// them, on the command line, under `adapters:` in quillstead.yaml or in a tool's
// hook file, comes from the two tables in adapter_kinds.cpp. Serving one more
// tool is one row there; a tool with a protocol of its own adds the file pair
// in adapters/ that its row's `protocol` points to.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace quillstead {

namespace adapters {
struct ToolProtocol;
}

// A tool by its row's index in the tools table. The named values are the rows
// that code and tests name; a tool that nothing names needs no value here.
enum class AdapterTool : std::size_t { claude_code, codex, gemini_cli, copilot_cli, qwen_code };
enum class AdapterHookEvent { user_prompt_submit, session_start, pre_tool_use };

// A hook event as the command line names it ("user-prompt-submit").
struct HookEventRow {
  AdapterHookEvent event;
  std::string_view name;
};

// An event that a tool answers, the key the tool's hook file lists it under
// ("UserPromptSubmit") and, for an event about the tool's own tool calls, the
// matcher that picks the calls it fires for ("" writes no matcher: every call).
struct ToolEventKey {
  AdapterHookEvent event;
  std::string_view hook_key;
  std::string_view matcher = {};
};

// One agent tool. Paths are relative to the repository root.
struct AdapterToolRow {
  std::string_view name; // on the command line and in quillstead.yaml
  std::string_view hook_file;
  std::string_view skills_directory;
  std::span<const ToolEventKey> events; // in the order their hook entries are added
  // How the tool's events read, its answers are written and its hook file lists
  // the hook's entries: adapters/claude_code_protocol or a protocol of its own.
  const adapters::ToolProtocol* protocol = nullptr;
  // Where the events of a tool that speaks Claude Code's protocol differ from
  // Claude Code's own; read by that protocol alone.
  // The tag in which the tool puts earlier hooks' answers before the user's own
  // text in the prompt it sends ("" when it sends the user's text alone).
  std::string_view prompt_context_tag = {};
  // True when the tool sends its prompt event again, with an empty prompt,
  // before each model request that carries a tool call's result.
  bool prompt_event_per_step = false;

  // True when the tool skips "//" and "/* */" comments in its hook file.
  bool hook_file_comments = false;
  // True when GitHub Copilot CLI also runs the entries of this tool's hook file
  // (it reads Claude Code's), ignoring their answers for entries of its own.
  bool entries_also_run_by_copilot_cli = false;
};

// Every event, in the order the command line lists them.
std::span<const HookEventRow> hook_events();

// Every tool, in the order the command line lists them.
std::span<const AdapterToolRow> adapter_tools();

// The tool or event a text names; nothing for any other text, never a default.
const AdapterToolRow* find_adapter_tool(std::string_view name);
std::optional<AdapterHookEvent> find_hook_event(std::string_view name);

const AdapterToolRow& adapter_tool(AdapterTool tool);
AdapterTool tool_of(const AdapterToolRow& row); // `row` is one of adapter_tools()
std::string_view tool_text(AdapterTool tool);
std::string_view event_text(AdapterHookEvent event);

// The key the tool's hook file uses for the event; nothing when the tool does
// not answer that event.
std::optional<std::string_view> event_hook_key(AdapterTool tool, AdapterHookEvent event);

} // namespace quillstead
