#include "hook_run.hpp"

#include "adapters/claude_code_hook.hpp"
#include "adapters/hook_input.hpp"
#include "adapters/session_state.hpp"
#include "adapters/tool_dialect.hpp"
#include "check.hpp"
#include "config.hpp"
#include "repository_root.hpp"
#include "util/file_io.hpp"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>

namespace quillstead::cli {

namespace {

// A read error ends the input; what came before it still counts. Text that is
// not UTF-8 needs no check here: the JSON reader rejects it.
std::string read_standard_input() {
  std::string input;
  [[maybe_unused]] const auto read = file_io::read_all(STDIN_FILENO, input);
  return input;
}

// A failed write has no one to be told to: the hook's failures are silent.
void print_line(std::string text) {
  text += '\n';
  [[maybe_unused]] const auto written = file_io::write_all(STDOUT_FILENO, text);
}

// Used only when quillstead.yaml changed between the graph's read and this one:
// no suites (so no skills) and nothing suppressed.
Config fallback_config() {
  return Config{};
}

std::optional<std::string> answer_event(AdapterTool tool, AdapterHookEvent event) {
  const std::string input = read_standard_input();
  const auto inputs = adapters::read_tool_hook_inputs(tool, input, event);
  const auto root = current_repository_root();
  const auto graph = load_repository_graph(root);
  if (!graph) {
    return std::nullopt;
  }
  auto loaded_config = load_config(root);
  const Config config = loaded_config ? std::move(*loaded_config) : fallback_config();
  const auto skills = load_suite_skills(config);

  std::optional<std::filesystem::path> state_file;
  adapters::SessionState state;
  if (inputs.session_id) {
    state_file = adapters::session_state_path(*inputs.session_id);
    state = adapters::load_session_state(*state_file).value_or(adapters::SessionState{});
  }
  auto answer = adapters::claude_code_hook_response(*graph, skills, event, inputs.prompt,
                                                    config.reinject_after_prompts, state);
  if (state_file) {
    adapters::store_session_state(*state_file, state);
  }
  return answer;
}

} // namespace

int run_adapter_hook(AdapterTool tool, AdapterHookEvent event) {
  try {
    // A tool that stops reading must not turn the run into a signal death.
    std::signal(SIGPIPE, SIG_IGN);
    if (adapters::answered_by_another_entry(tool, std::getenv("COPILOT_CLI"))) {
      // The event is read all the same, so that the tool's write of it succeeds.
      read_standard_input();
      return 0;
    }
    if (auto answer = answer_event(tool, event)) {
      if (auto shaped = adapters::answer_in_tool_shape(tool, event, std::move(*answer))) {
        print_line(std::move(*shaped));
      }
    }
  } catch (...) {
    // Silence is the hook's only failure mode.
  }
  return 0;
}

} // namespace quillstead::cli
