// What the commands print when the repository is hostile to the terminal, and
// when standard output cannot be written.

#include "e2e_support.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using quillstead::e2e::run_quillstead;
using quillstead::e2e::RunOptions;
using quillstead::e2e::RunResult;
using quillstead::e2e::TempDir;

namespace {

namespace fs = std::filesystem;

// ESC, tab, carriage return, newline, DEL and the 8-bit CSI (U+009B), as a
// YAML double-quoted string spells them, and as the commands must print them.
const std::string k_controls_yaml = "\\e[32m\\t\\r\\n\\x7f\\x9b";
const std::string k_controls_escaped = "\\u001b[32m\\u0009\\u000d\\u000a\\u007f\\u009b";

RunResult run_in(const fs::path& cwd, const std::vector<std::string>& args,
                 RunOptions::Stdout stdout_to = RunOptions::Stdout::captured) {
  RunOptions options{cwd, "{}", {}};
  options.stdout_to = stdout_to;
  return run_quillstead(args, options);
}

TEST(Output, control_characters_from_the_configuration_are_escaped) {
  TempDir dir;
  dir.write("quillstead.yaml", "version: 1\nsuites: [\"" + k_controls_yaml + "\"]\n");
  RunResult result = run_in(dir.path(), {"check"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "quillstead check: unknown suite: " + k_controls_escaped + "\n");

  dir.write("quillstead.yaml", "version: 1\nadapters: {\"x" + k_controls_yaml + "\": true}\n");
  result = run_in(dir.path(), {"doctor"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "quillstead doctor: 0 standards, adapters enabled: x" + k_controls_escaped + "\n");
}

TEST(Output, control_characters_in_file_names_are_escaped) {
  TempDir dir;
  const std::string name = "\x1b[2K\rquillstead check: 31 standards, no problems\n";
  const std::string escaped = "\\u001b[2K\\u000dquillstead check: 31 standards, no problems\\u000a";
  fs::create_directories(dir / "docs/quillstead" / name);
  fs::create_symlink("..", dir / "docs/quillstead" / name / "up");
  RunResult result = run_in(dir.path(), {"check"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "quillstead check: attempting to read `" + dir.path().string() +
                            "/docs/quillstead/" + escaped +
                            "/up` resulted in an error: Too many levels of symbolic links (os "
                            "error 40)\n");

  // The repository's own path is printed by `adapters enable`.
  fs::create_directories(dir / name);
  result = run_in(dir / name, {"adapters", "enable", "codex"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "quillstead adapters enable codex: quillstead.yaml updated, " +
                            dir.path().string() + "/" + escaped +
                            "/.codex/hooks.json updated, 31 skill(s) installed\n");
}

TEST(Output, control_characters_in_arguments_are_escaped_in_usage_errors) {
  TempDir dir;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"check", "x\x1b[31m"},
                                               {"checkx\x1b[31m"},
                                               {"adapters", "enable", "x\x1b[31m"}}) {
    const RunResult result = run_in(dir.path(), args);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("x\\u001b[31m'"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
  }
}

struct UnwritableCase {
  const char* name;
  RunOptions::Stdout stdout_to;
  const char* os_text;
};

void PrintTo(const UnwritableCase& c, std::ostream* os) {
  *os << c.name;
}

class UnwritableOutput : public ::testing::TestWithParam<UnwritableCase> {};

// The command still does its work; only its result line is lost, and it says so.
TEST_P(UnwritableOutput, every_command_says_so_on_standard_error) {
  const std::vector<std::vector<std::string>> commands = {
      {"init"},   {"check"},  {"context", "--prompt", "naming"},
      {"doctor"}, {"update"}, {"adapters", "enable", "codex"}};
  TempDir dir;
  for (const auto& args : commands) {
    const std::string command = args[0] == "adapters" ? "adapters enable" : args[0];
    const RunResult result = run_in(dir.path(), args, GetParam().stdout_to);
    EXPECT_EQ(result.status, 1) << command;
    EXPECT_EQ(result.err, "quillstead " + command +
                              ": cannot write to standard output: " + GetParam().os_text + "\n");
  }
  EXPECT_TRUE(fs::exists(dir / "docs/quillstead/example.md"));
  EXPECT_TRUE(fs::exists(dir / ".codex/hooks.json"));

  const RunResult hook = run_in(dir.path(), {"adapter-hook", "codex", "--event", "session-start"},
                                GetParam().stdout_to);
  EXPECT_EQ(hook.status, 0);
  EXPECT_EQ(hook.err, "");
}

// Help and version asked for are the run's output too, at the top level and
// below it, named after the command whose help it is.
TEST_P(UnwritableOutput, help_and_version_say_so_too) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--help"}, "quillstead"},
      {{"--version"}, "quillstead"},
      {{"-V"}, "quillstead"},
      {{"help"}, "quillstead"},
      {{"help", "help"}, "quillstead"},
      {{"help", "check"}, "quillstead check"},
      {{"check", "--help"}, "quillstead check"},
      {{"adapters", "enable", "-h"}, "quillstead adapters enable"},
  };
  TempDir dir;
  for (const auto& [args, name] : cases) {
    const RunResult result = run_in(dir.path(), args, GetParam().stdout_to);
    EXPECT_EQ(result.status, 1) << testing::PrintToString(args);
    EXPECT_EQ(result.err, name + ": cannot write to standard output: " + GetParam().os_text + "\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, UnwritableOutput,
                         ::testing::Values(UnwritableCase{"closed", RunOptions::Stdout::closed,
                                                          "Bad file descriptor (os error 9)"},
                                           UnwritableCase{"full_device",
                                                          RunOptions::Stdout::full_device,
                                                          "No space left on device (os error 28)"}),
                         [](const ::testing::TestParamInfo<UnwritableCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

} // namespace
