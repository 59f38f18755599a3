#include "hook_run.hpp"

#include "adapters/answer.hpp"
#include "adapters/hook_input.hpp"
#include "adapters/session_state.hpp"
#include "adapters/tool_call_paths.hpp"
#include "adapters/tool_protocol.hpp"
#include "check.hpp"
#include "config.hpp"
#include "repository_root.hpp"
#include "selection.hpp"
#include "util/file_io.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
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

// The agent tool waits for the hook before it goes on, so a run that sees no
// other run of the session store its record for this long gives up its turn.
constexpr std::chrono::milliseconds k_session_state_wait{1500};

// Runs `answer` on the session's state and stores what it leaves there, the
// read-modify-write under the session's lock. Without a session id `answer`
// gets a fresh state that is not stored. A run that gives up its turn (another
// run held the session too long) answers nothing: whatever it could say
// without the record may be what another run of the session just said.
template <typename Answer>
std::optional<std::string> with_session_state(const std::optional<std::string>& session_id,
                                              Answer answer) {
  adapters::SessionState state;
  if (!session_id) {
    return answer(state);
  }
  const auto state_file = adapters::session_state_path(*session_id);
  const auto lock = adapters::lock_session_state(state_file, k_session_state_wait);
  if (!lock) {
    return std::nullopt;
  }
  state = adapters::load_session_state(state_file).value_or(adapters::SessionState{});
  auto text = answer(state);
  adapters::store_session_state(state_file, state, *lock);
  return text;
}

// The answer is out once standard output is closed: an agent tool that reads
// it to its end goes on while this run cleans up. Descriptor 1 then points to
// /dev/null, so that nothing opened later takes its number.
void finish_answer() {
  const int null_device = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_device >= 0) {
    ::dup2(null_device, STDOUT_FILENO);
    ::close(null_device);
  }
}

// The repository and the skills of its suites.
struct HookRepository {
  StandardGraph graph;
  Config config;
  std::vector<Skill> skills;
};

// A hook run ends right after its answer, so what it loads is kept until the
// process ends rather than taken apart record by record first, which cost
// about a tenth of a prompt's run. It stays reachable, so it is no leak.
const HookRepository* load_hook_repository(const std::filesystem::path& root) {
  auto loaded = load_repository(root, suite::Detail::for_answers);
  if (!loaded) {
    return nullptr;
  }
  auto skills = load_suite_skills(loaded->config, suite::Detail::for_answers);
  static const HookRepository* kept = nullptr;
  kept = new HookRepository{std::move(loaded->graph), std::move(loaded->config), std::move(skills)};
  return kept;
}

// Comes before every matching tool call, which waits for it: a call that
// names no file of the repository loads nothing, and one whose files select
// nothing leaves the session's state alone.
std::optional<std::string> answer_tool_use(const adapters::HookInputs& inputs) {
  const auto root = current_repository_root();
  if (!root) {
    return std::nullopt;
  }
  const auto paths = adapters::tool_call_paths(inputs, root->folder);
  if (paths.empty()) {
    return std::nullopt;
  }
  const auto repository = load_hook_repository(root->folder);
  if (!repository) {
    return std::nullopt;
  }
  const SelectionQuery query = hook_query(AdapterHookEvent::pre_tool_use, std::nullopt, paths,
                                          repository->config.keyword_forms);
  auto matches = adapters::tool_use_matches(repository->graph, repository->skills, query);
  if (matches.empty()) {
    return std::nullopt;
  }
  return with_session_state(inputs.session_id, [&](adapters::SessionState& state) {
    return adapters::tool_use_answer(std::move(matches), repository->config.reinject_after_prompts,
                                     state);
  });
}

std::optional<std::string> answer_event(AdapterTool tool, AdapterHookEvent event) {
  const std::string input = read_standard_input();
  const auto inputs = adapters::read_tool_event(tool, input, event);
  if (event == AdapterHookEvent::pre_tool_use) {
    return answer_tool_use(inputs);
  }
  if (inputs.step_of_the_turn) {
    return std::nullopt;
  }
  const auto root = current_repository_root();
  if (!root) {
    return std::nullopt;
  }
  const auto repository = load_hook_repository(root->folder);
  if (!repository) {
    return std::nullopt;
  }
  return with_session_state(inputs.session_id, [&](adapters::SessionState& state) {
    if (event == AdapterHookEvent::session_start) {
      adapters::begin_session(state, inputs.source);
    }
    const Config& config = repository->config;
    const SelectionQuery query = hook_query(event, inputs.prompt, {}, config.keyword_forms);
    return adapters::event_answer(repository->graph, repository->skills, event, query,
                                  config.reinject_after_prompts, state,
                                  adapters::AnswerSettings{config.session_index});
  });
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
    if (const auto text = answer_event(tool, event)) {
      if (auto answer = adapters::answer_for_tool(tool, event, *text)) {
        print_line(std::move(*answer));
      }
    }
    finish_answer();
    adapters::remove_stale_sessions(adapters::sessions_folder());
  } catch (...) {
    // Silence is the hook's only failure mode.
  }
  return 0;
}

} // namespace quillstead::cli
