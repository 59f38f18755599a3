// Commands that rewrite a repository's files, started together. Each holds the
// repository's lock from its first read to its last write, so when both report
// success, both changes are on disk.

#include "e2e_support.hpp"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using quillstead::e2e::run_quillstead;
using quillstead::e2e::RunOptions;
using quillstead::e2e::RunResult;
using quillstead::e2e::TempDir;

namespace {

namespace fs = std::filesystem;

constexpr int k_rounds = 20;
constexpr std::chrono::seconds k_run_timeout{60};

using Command = std::vector<std::string>;

// Runs both commands at the same moment.
std::pair<RunResult, RunResult> run_together(const TempDir& repo, const Command& first,
                                             const Command& second) {
  RunOptions options{repo.path(), "", {}};
  options.timeout = k_run_timeout;
  RunResult other_result;
  std::thread other([&] { other_result = run_quillstead(second, options); });
  RunResult result = run_quillstead(first, options);
  other.join();
  return {result, other_result};
}

void expect_success(const RunResult& result) {
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
}

bool holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

const Command k_enable_claude = {"adapters", "enable", "claude-code"};
const Command k_enable_codex = {"adapters", "enable", "codex"};

TEST(ConcurrentCommands, two_adapters_enabled_at_once_are_both_recorded) {
  for (int round = 0; round < k_rounds; ++round) {
    TempDir repo;
    repo.write("quillstead.yaml", "version: 1\nsuites: [recommended@1]\n");
    const auto [claude, codex] = run_together(repo, k_enable_claude, k_enable_codex);
    expect_success(claude);
    expect_success(codex);
    const std::string config = repo.read("quillstead.yaml");
    EXPECT_TRUE(holds(config, "claude-code: true") && holds(config, "codex: true")) << config;
  }
}

TEST(ConcurrentCommands, enable_does_not_write_back_a_pin_that_update_moved) {
  for (int round = 0; round < k_rounds; ++round) {
    TempDir repo;
    repo.write("quillstead.yaml",
               "version: 1\nsuites: [recommended@0]\nadapters: {claude-code: true}\n");
    const auto [update, enable] = run_together(repo, {"update"}, k_enable_codex);
    expect_success(update);
    // Before the update, enable refuses the outdated pin as `check` does; after
    // it, enable succeeds. Either way the moved pin stays moved.
    const std::string config = repo.read("quillstead.yaml");
    EXPECT_FALSE(holds(config, "recommended@0")) << config;
    if (enable.status == 0) {
      EXPECT_TRUE(holds(config, "codex: true")) << config;
    } else {
      EXPECT_EQ(enable.err, "quillstead adapters enable: unknown suite: recommended@0\n");
    }
  }
}

TEST(ConcurrentCommands, tools_sharing_one_hook_file_both_keep_their_entries) {
  for (int round = 0; round < k_rounds; ++round) {
    TempDir repo;
    repo.write("quillstead.yaml", "version: 1\nsuites: [recommended@1]\n");
    repo.write(".claude/settings.json", "{}\n");
    fs::create_directories(repo / ".codex");
    fs::create_symlink("../.claude/settings.json", repo / ".codex/hooks.json");
    const auto [claude, codex] = run_together(repo, k_enable_claude, k_enable_codex);
    expect_success(claude);
    expect_success(codex);
    const std::string hooks = repo.read(".claude/settings.json");
    EXPECT_TRUE(holds(hooks, "adapter-hook claude-code --event session-start") &&
                holds(hooks, "adapter-hook codex --event session-start"))
        << hooks;
  }
}

} // namespace
