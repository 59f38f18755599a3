// Many hook runs of one session at once. Runs are not locked against each other,
// so updates may be lost, but the state file must always be whole (it is replaced
// by renaming a finished temporary file) and every run must answer validly or
// stay silent.

#include "e2e_support.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

using quillstead::e2e::read_file;
using quillstead::e2e::run_quillstead;
using quillstead::e2e::RunOptions;
using quillstead::e2e::RunResult;
using quillstead::e2e::standard_text;
using quillstead::e2e::TempDir;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int k_processes = 8;
constexpr int k_prompts_per_process = 100;
constexpr std::chrono::seconds k_run_timeout{60};
constexpr std::string_view k_session = "shared-session";

// Empty, or the one-line answer to a prompt naming standards of this repository.
std::string answer_problem(const RunResult& result, const std::string& event_key) {
  if (result.timed_out || result.status != 0 || !result.err.empty()) {
    return "status " + std::to_string(result.status) + ", stderr: " + result.err;
  }
  if (result.out.empty()) {
    return "";
  }
  if (result.out.back() != '\n' || result.out.find('\n') != result.out.size() - 1) {
    return "not one line: " + result.out;
  }
  const json answer = json::parse(result.out, nullptr, false);
  const bool valid = answer.is_object() && answer.size() == 1 &&
                     answer.contains("hookSpecificOutput") &&
                     answer["hookSpecificOutput"].value("hookEventName", "") == event_key &&
                     answer["hookSpecificOutput"]
                             .value("additionalContext", "")
                             .rfind("Relevant project standard(s):\n- ", 0) == 0;
  return valid ? "" : "not a valid answer: " + result.out;
}

// The state file is whole whenever it can be opened: a JSON object with a count.
bool state_is_whole(const std::string& text) {
  const json state = json::parse(text, nullptr, false);
  return state.is_object() && state.contains("prompt_count") &&
         state["prompt_count"].is_number_unsigned() && state.contains("last_injected_at") &&
         state["last_injected_at"].is_object();
}

class ConcurrentHooks : public ::testing::Test {
protected:
  ConcurrentHooks() {
    // No suites, so each run parses only these two documents.
    m_repo.write("quillstead.yaml", "version: 1\nreinject-after-prompts: 3\n");
    m_repo.write("docs/quillstead/flaky.md", standard_text("flaky", "keywords: [flaky]\n"));
    m_repo.write("docs/quillstead/always.md", standard_text("always", "must-read: true\n"));
  }

  RunResult hook(const std::string& event, const std::string& prompt) const {
    const json input = {{"session_id", k_session}, {"prompt", prompt}};
    RunOptions options{m_repo.path(), input.dump(), {{"TMPDIR", m_tmp.path().string()}}};
    options.timeout = k_run_timeout;
    return run_quillstead({"adapter-hook", "claude-code", "--event", event}, options);
  }

  fs::path sessions() const { return m_tmp / "quillstead" / "sessions"; }

  TempDir m_repo;
  TempDir m_tmp;
};

} // namespace

TEST_F(ConcurrentHooks, never_leave_a_broken_state_file_nor_print_a_broken_answer) {
  std::mutex problems_lock;
  std::vector<std::string> problems;
  auto note = [&](std::string problem) {
    const std::lock_guard<std::mutex> guard(problems_lock);
    problems.push_back(std::move(problem));
  };

  std::atomic<bool> running{true};
  std::atomic<int> whole_reads{0};
  std::thread watcher([&] {
    const fs::path state = sessions() / (std::string(k_session) + ".json");
    while (running) {
      const std::string text = read_file(state);
      if (!text.empty()) {
        if (state_is_whole(text)) {
          ++whole_reads;
        } else {
          note("a reader saw a broken state file: " + text);
        }
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });

  std::vector<std::thread> processes;
  for (int process = 0; process < k_processes; ++process) {
    processes.emplace_back([&, process] {
      for (int prompt = 0; prompt < k_prompts_per_process; ++prompt) {
        // Every tenth run of each process is a session start, which rewrites the
        // file without counting a prompt.
        const bool start = (prompt + process) % 10 == 0;
        const std::string event = start ? "session-start" : "user-prompt-submit";
        const std::string key = start ? "SessionStart" : "UserPromptSubmit";
        const RunResult result = hook(event, "is this test flaky? run " + std::to_string(prompt));
        if (auto problem = answer_problem(result, key); !problem.empty()) {
          note(event + ": " + problem);
        }
      }
    });
  }
  for (std::thread& process : processes) {
    process.join();
  }
  running = false;
  watcher.join();

  EXPECT_TRUE(problems.empty()) << problems.size() << " problems, the first: "
                                << (problems.empty() ? "" : problems.front());
  EXPECT_GT(whole_reads.load(), 0);

  const std::string final_text = read_file(sessions() / (std::string(k_session) + ".json"));
  ASSERT_TRUE(state_is_whole(final_text)) << final_text;
  const auto count = json::parse(final_text)["prompt_count"].get<unsigned>();
  EXPECT_GE(count, 1U);
  EXPECT_LE(count, static_cast<unsigned>(k_processes * k_prompts_per_process));

  // Only the state file is left: no temporary file of any run stays behind.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(sessions())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{std::string(k_session) + ".json"});
}
