// Many hook runs of one session at once. They take turns at the session's state,
// so no update is lost; the state file must always be whole for a reader that
// takes no turn (it is replaced by renaming a finished temporary file), and every
// run must answer validly or stay silent.

#include "e2e_support.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using quillstead::e2e::read_file;
using quillstead::e2e::run_quillstead;
using quillstead::e2e::RunOptions;
using quillstead::e2e::RunResult;
using quillstead::e2e::standard_text;
using quillstead::e2e::TempDir;
using quillstead::e2e::write_file;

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
  std::atomic<int> prompts{0};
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
        prompts += start ? 0 : 1;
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
  // Runs of one session take turns, so no prompt is lost.
  EXPECT_EQ(json::parse(final_text)["prompt_count"].get<int>(), prompts.load());

  // Only the state file, the session's lock and the stamp of the sweep for old
  // sessions are left: no temporary file of any run stays behind.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(sessions())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".last-sweep", std::string(k_session) + ".json",
                                             std::string(k_session) + ".json.lock"}));
}

// An agent reading several files of one area at once runs the tool-use hook
// for each at the same moment: the standard for the area comes exactly once.
TEST_F(ConcurrentHooks, parallel_tool_calls_of_one_session_give_a_standard_once) {
  m_repo.write("docs/quillstead/sql.md",
               standard_text("sql", "paths: [\"db/**\"]\n", "Never edit an applied migration."));
  constexpr int k_rounds = 10;
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers make each run some ten times slower, and a waiting run
  // rightly gives up on a session that stores nothing for a second and a
  // half: fewer, shorter runs compete there, which still race without the lock.
  constexpr int k_parallel_calls = 6;
  constexpr int k_record_entries = 300;
#else
  constexpr int k_parallel_calls = 16;
  constexpr int k_record_entries = 3000;
#endif
  // A long session's record, which takes a while to read and write back: the
  // time in which another run could read the same record.
  json long_record = {{"prompt_count", 9}, {"last_injected_at", json::object()}};
  for (int i = 0; i < k_record_entries; ++i) {
    long_record["last_injected_at"]["earlier-" + std::to_string(i)] = 1;
  }
  for (int round = 0; round < k_rounds; ++round) {
    const std::string session = "tool-calls-" + std::to_string(round);
    m_tmp.write("quillstead/sessions/" + session + ".json", long_record.dump());
    std::atomic<int> answers{0};
    std::mutex problems_lock;
    std::vector<std::string> problems;
    std::vector<std::thread> calls;
    for (int call = 0; call < k_parallel_calls; ++call) {
      calls.emplace_back([&, call] {
        const json input = {
            {"session_id", session},
            {"cwd", m_repo.path().string()},
            {"tool_name", "Read"},
            {"tool_input",
             {{"file_path", (m_repo / "db" / ("00" + std::to_string(call) + ".sql")).string()}}}};
        RunOptions options{m_repo.path(), input.dump(), {{"TMPDIR", m_tmp.path().string()}}};
        options.timeout = k_run_timeout;
        const RunResult result =
            run_quillstead({"adapter-hook", "claude-code", "--event", "pre-tool-use"}, options);
        const bool gave_sql =
            result.out.find("- sql: Never edit an applied migration.") != std::string::npos;
        answers += gave_sql ? 1 : 0;
        if (result.status != 0 || !result.err.empty() || (!gave_sql && !result.out.empty())) {
          const std::lock_guard<std::mutex> guard(problems_lock);
          problems.push_back(result.out + result.err);
        }
      });
    }
    for (std::thread& call : calls) {
      call.join();
    }
    EXPECT_EQ(answers.load(), 1) << "round " << round;
    EXPECT_TRUE(problems.empty()) << problems.front();
  }
}

namespace {

struct CrowdResult {
  int answers = 0; // runs that gave the standard
  std::vector<std::string> problems;
};

// Starts `runs` processes of the program with the same input at one moment:
// each waits at a gate (a pipe) until all exist, then runs. Their output goes
// to files, so that a thousand of them need no descriptors of the test's. They
// run at a lower priority: a thousand processes at once would otherwise starve
// the runs of tests beside them for longer than a waiting run waits for a
// session's progress.
CrowdResult run_crowd(int runs, const fs::path& cwd, const fs::path& tmpdir,
                      const std::string& input, const std::string& expected) {
  const TempDir outputs;
  write_file(outputs / "input.json", input);
  const std::string program = quillstead::e2e::quillstead_binary().string();
  int gate[2];
  EXPECT_EQ(::pipe(gate), 0);
  std::vector<pid_t> children;
  for (int run = 0; run < runs; ++run) {
    const std::string out = (outputs / (std::to_string(run) + ".out")).string();
    const std::string err = (outputs / (std::to_string(run) + ".err")).string();
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(gate[1]);
      char byte = 0;
      while (::read(gate[0], &byte, 1) < 0 && errno == EINTR) {
      }
      const int in_fd = ::open((outputs / "input.json").c_str(), O_RDONLY);
      const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in_fd < 0 || out_fd < 0 || err_fd < 0 || ::chdir(cwd.c_str()) != 0 ||
          ::setenv("TMPDIR", tmpdir.c_str(), 1) != 0 || ::nice(10) == -1) {
        _exit(127);
      }
      ::dup2(in_fd, 0);
      ::dup2(out_fd, 1);
      ::dup2(err_fd, 2);
      ::execl(program.c_str(), program.c_str(), "adapter-hook", "claude-code", "--event",
              "pre-tool-use", static_cast<char*>(nullptr));
      _exit(127);
    }
    if (child < 0) {
      break;
    }
    children.push_back(child);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  CrowdResult result;
  for (std::size_t run = 0; run < children.size(); ++run) {
    int status = 0;
    while (::waitpid(children[run], &status, 0) < 0 && errno == EINTR) {
    }
    const std::string out = read_file(outputs / (std::to_string(run) + ".out"));
    const std::string err = read_file(outputs / (std::to_string(run) + ".err"));
    const bool gave = out.find(expected) != std::string::npos;
    result.answers += gave ? 1 : 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !err.empty() || (!gave && !out.empty())) {
      result.problems.push_back("status " + std::to_string(status) + ": " + out + err);
    }
  }
  if (children.size() != static_cast<std::size_t>(runs)) {
    result.problems.push_back("started only " + std::to_string(children.size()) + " runs");
  }
  return result;
}

} // namespace

// A crowd of tool-use runs of one session started at one moment, as when an
// agent reads a whole folder at once: they take turns in the kernel's queue,
// the standard comes exactly once, and no run gives up on a session that makes
// progress. (The time the crowd takes is a figure of bench/run.)
TEST_F(ConcurrentHooks, a_crowd_of_runs_of_one_session_gives_the_standard_once) {
#if defined(__SANITIZE_ADDRESS__)
  // Each run is some ten times slower under the sanitizers.
  constexpr int k_runs = 200;
#else
  constexpr int k_runs = 1000;
#endif
  m_repo.write("docs/quillstead/sql.md",
               standard_text("sql", "paths: [\"db/**\"]\n", "Never edit an applied migration."));
  const json input = {{"session_id", "crowd"},
                      {"cwd", m_repo.path().string()},
                      {"tool_name", "Read"},
                      {"tool_input", {{"file_path", (m_repo / "db" / "001.sql").string()}}}};
  const CrowdResult crowd = run_crowd(k_runs, m_repo.path(), m_tmp.path(), input.dump(),
                                      "- sql: Never edit an applied migration.");
  EXPECT_EQ(crowd.answers, 1);
  EXPECT_TRUE(crowd.problems.empty())
      << crowd.problems.size()
      << " problems, the first: " << (crowd.problems.empty() ? "" : crowd.problems.front());
}
