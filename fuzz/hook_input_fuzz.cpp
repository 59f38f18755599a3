// The hook's reading of an agent tool's event, and the answer built from it
// over the built-in catalog: any input gives a usable session id or none, a
// tool call's paths all lie below the root, and the answer, when there is one,
// is one line of valid JSON.

#include "adapters/answer.hpp"
#include "adapters/context_limit.hpp"
#include "adapters/hook_input.hpp"
#include "adapters/session_state.hpp"
#include "adapters/tool_call_paths.hpp"
#include "adapters/tool_protocol.hpp"
#include "fuzz_support.hpp"
#include "suite.hpp"
#include "util/json_text.hpp"
#include "util/utf8.hpp"

#include <nlohmann/json.hpp>

using namespace quillstead;
using namespace quillstead::adapters;
using quillstead::fuzz::require;

namespace {

// Builds the catalog once and shares it across every input; each input is then read as a
// user-prompt-submit event, a session-start event and a pre-tool-use call. For each event the read
// prompt is compared with an independent reading of the JSON, and any session id is turned into a
// state file path that must share its folder with a plain id's. The event's answer is then built
// from the catalog with a fresh state and checked for length, shape and content. A failed require
// aborts the run, so libFuzzer keeps the input.
struct Catalog {
  StandardGraph graph;
  std::vector<Skill> skills;
};

const Catalog& catalog() {
  // The static local is built on the first call only, so the standards are parsed and the graph
  // built once per fuzzing process rather than once per input; a failure here aborts like any
  // broken property.
  static const Catalog loaded = [] {
    auto standards = suite::standards(suite::recommended());
    require(standards.has_value(), "the catalog's standards parse");
    auto graph = build_graph(std::move(*standards));
    require(graph.has_value(), "the catalog's graph builds");
    return Catalog{std::move(*graph), suite::skills(suite::recommended())};
  }();
  return loaded;
}

// The prompt as the event holds it: the string member "prompt" of an object.
std::optional<std::string> prompt_member(std::string_view input) {
  // This is a second, independent reading of the input, so read_hook_inputs must yield nullopt for
  // non-JSON, non-objects and a missing or non-string "prompt", and the exact string otherwise.
  const auto document = json_text::parse_json(input);
  if (!document || !document->is_object()) {
    return std::nullopt;
  }
  const auto member = document->find("prompt");
  if (member == document->end() || !member->is_string()) {
    return std::nullopt;
  }
  return member->get<std::string>();
}

void check_answer(AdapterHookEvent event, const std::optional<std::string>& text) {
  if (!text) {
    return;
  }
  // The limit is counted in UTF-16 units, not bytes or characters, and is checked before any
  // answer is built.
  require(utf8::count_utf16_units(*text) <= k_agent_context_limit,
          "the answer stays within what the agent tools keep");
  const auto answer = answer_for_tool(AdapterTool::claude_code, event, *text);
  // A text that yields no answer for this tool and event is left unchecked.
  if (!answer) {
    return;
  }
  require(answer->find('\n') == std::string::npos, "the answer is one line");
  const auto parsed = nlohmann::json::parse(*answer, nullptr, false);
  require(!parsed.is_discarded() && parsed.is_object(), "the answer is a JSON object");
  require(parsed["hookSpecificOutput"]["additionalContext"] == *text,
          "the answer holds the text as it is");
}

void check_tool_call(std::string_view input) {
  const HookInputs inputs = read_hook_inputs(input, AdapterHookEvent::pre_tool_use);
  require(!inputs.prompt, "a tool call never reads the prompt");
  const auto paths = tool_call_paths(inputs, "/repo");
  for (const std::string& path : paths) {
    const std::filesystem::path relative(path);
    // Each path is taken relative to the "/repo" root; an empty or absolute path, or any "." or
    // ".." part, fails.
    require(!path.empty() && relative.is_relative(), "a tool call's path is relative to the root");
    for (const auto& part : relative) {
      require(part != ".." && part != ".", "a tool call's path is normal and below the root");
    }
  }
  // A fresh state per check keeps one input's effects from reaching the next.
  SessionState state;
  check_answer(
      AdapterHookEvent::pre_tool_use,
      tool_use_answer(tool_use_matches(catalog().graph, catalog().skills, tool_use_query(paths)), 0,
                      state));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::as_text(data, size);
  for (AdapterHookEvent event :
       {AdapterHookEvent::user_prompt_submit, AdapterHookEvent::session_start}) {
    const HookInputs inputs = read_hook_inputs(input, event);
    if (event == AdapterHookEvent::session_start) {
      require(!inputs.prompt, "session start never reads the prompt");
    } else {
      require(inputs.prompt == prompt_member(input), "the prompt is the member");
    }
    if (inputs.session_id) {
      // Comparing with the folder of the plain id "x" catches ids that would escape the sessions
      // folder through separators or dot parts.
      const std::filesystem::path file = session_state_path(*inputs.session_id);
      require(file.parent_path() == session_state_path("x").parent_path(),
              "a session file stays in the sessions folder");
    }
    // A new state for each event keeps the prompt event from shaping the session-start answer.
    SessionState state;
    check_answer(event,
                 event_answer(catalog().graph, catalog().skills, event,
                              hook_query(event, inputs.prompt, {}, KeywordForms::exact), 2, state));
  }
  // The tool-call reading runs once per input, after both events.
  check_tool_call(input);
  return 0;
}
