// What the commands print when the repository is hostile to the terminal or to
// a CI log, and when standard output cannot be written.

#include "e2e_support.hpp"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using quillstead::e2e::run_quillstead;
using quillstead::e2e::RunOptions;
using quillstead::e2e::RunResult;
using quillstead::e2e::standard_text;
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
  const std::string name = "\x1b[2K\rquillstead check: 44 standards, no problems\n";
  const std::string escaped = "\\u001b[2K\\u000dquillstead check: 44 standards, no problems\\u000a";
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
                            "/.codex/hooks.json updated, 37 skill(s) installed\n");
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

// ---- CI logs: no line starts with the repository's text ---------------------------

// GitHub Actions runs a line as a workflow command when it starts with "::" once
// its leading white space is skipped (the fixture's wide spaces included).
bool runs_as_workflow_command(std::string_view line) {
  for (;;) {
    if (line.starts_with(' ') || line.starts_with('\t')) {
      line.remove_prefix(1);
    } else if (line.starts_with("\xC2\xA0") || line.starts_with("\xE3\x80\x80")) {
      line.remove_prefix(line[0] == '\xC2' ? 2 : 3);
    } else {
      return line.starts_with("::");
    }
  }
}

// The workflow commands of `--format github` are quillstead's own: an
// annotation whose file property has its ":" and "," escaped.
bool is_own_annotation(std::string_view line) {
  for (const std::string_view start : {"::error file=", "::warning file="}) {
    if (line.starts_with(start)) {
      const std::string_view file = line.substr(start.size(), line.find(",line=") - start.size());
      return file.find_first_of(":,") == std::string_view::npos;
    }
  }
  return false;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

void expect_no_forged_command(const std::vector<std::string>& args, const RunResult& result) {
  const bool github = std::find(args.begin(), args.end(), "github") != args.end();
  for (const std::string* stream : {&result.out, &result.err}) {
    for (const std::string_view line : lines_of(*stream)) {
      EXPECT_TRUE(!runs_as_workflow_command(line) || (github && is_own_annotation(line)))
          << testing::PrintToString(args) << " printed: " << line;
    }
  }
}

// Names, ids and values chosen to forge a workflow command, plain and behind
// a space, a no-break space and an ideographic space.
const std::string k_forged_name = "::error file=app.py,line=1::Hard-coded token.md";
const std::string k_spaced_name = " ::notice::spaced.md";
const std::string k_wide_name = "\xE3\x80\x80::warning::wide.md";

void write_hostile_repository(const TempDir& dir) {
  dir.write("quillstead.yaml", "version: 1\nsuites: [recommended@1]\nstandards: [\"*.md\"]\n"
                               "adapters: {\"::add-mask::adapter\": true}\n");
  // Each keyword starting with a symbol is a warning at its document's path.
  dir.write(k_forged_name, "---\nid: \"::add-mask::x\"\ntitle: \"::warning::t\"\n"
                           "keywords: [\"::kw\"]\n---\n\n## Rule\n\n::stop-commands::tok\n");
  dir.write(k_spaced_name, standard_text("\" ::debug::spaced\"", "keywords: [\"::kw\"]\n"));
  dir.write(k_wide_name, standard_text("\"\xC2\xA0::group::wide\"", "keywords: [\"::kw\"]\n"));
}

const std::vector<std::vector<std::string>> k_every_command = {
    {"check"},
    {"check", "--all"},
    {"check", "--strict"},
    {"check", "--format", "json"},
    {"check", "--format", "github"},
    {"list"},
    {"list", "--format", "json"},
    {"show", "::error::unknown"},
    {"context", "--explain", "--prompt", "kw"},
    {"context", "--paths", "::x"},
    {"doctor"},
    {"update"},
    {"adapters", "enable", "codex"},
};

TEST(Output, no_line_of_any_command_starts_with_repository_text) {
  TempDir dir;
  write_hostile_repository(dir);
  for (const auto& args : k_every_command) {
    expect_no_forged_command(args, run_in(dir.path(), args));
  }

  // The places where repository text begins a line, escaped the one way.
  const std::string text = run_in(dir.path(), {"check", "--all"}).out;
  for (const std::string_view start :
       {"\\u003a:error file=app.py,line=1::Hard-coded token.md:4:", " \\u003a:notice::spaced.md:",
        "\xE3\x80\x80\\u003a:warning::wide.md:"}) {
    EXPECT_NE(text.find("\n" + std::string(start)), std::string::npos) << start << " in\n" << text;
  }
  const std::string list = run_in(dir.path(), {"list"}).out;
  for (const std::string_view id :
       {"\\u003a:add-mask::x", " \\u003a:debug::spaced", "\xC2\xA0\\u003a:group::wide"}) {
    EXPECT_NE(list.find("\n\n" + std::string(id) + "\n  source:"), std::string::npos)
        << id << " in\n"
        << list;
  }
}

// Every problem of a repository that does not load reaches standard error
// after "quillstead {command}: ", and `check --all` names the places.
TEST(Output, no_error_line_starts_with_repository_text) {
  TempDir dir;
  dir.write("quillstead.yaml", "version: 1\nsuites: [\"::error::pin\"]\nstandards: [\"*.md\"]\n");
  dir.write(k_forged_name, "not a standard");
  dir.write(k_spaced_name, "not a standard");
  for (const auto& args : k_every_command) {
    expect_no_forged_command(args, run_in(dir.path(), args));
  }
  dir.write("quillstead.yaml", "version: 1\nstandards: [\"*.md\"]\n");
  for (const auto& args : k_every_command) {
    expect_no_forged_command(args, run_in(dir.path(), args));
  }
}

// The older form, "##[name]", runs wherever it stands in a line, so its "["
// is escaped in every output, the JSON forms' strings included.
TEST(Output, no_command_prints_the_older_form_of_a_workflow_command) {
  TempDir dir;
  dir.write("quillstead.yaml", "version: 1\nstandards: [\"*.md\"]\n");
  dir.write("a ##[error]x.md",
            standard_text("\"##[add-mask]id\"", "keywords: [\"kw\"]\n", "##[stop-commands]t"));
  std::vector<std::vector<std::string>> commands = k_every_command;
  commands.push_back({"show", "##[add-mask]id"});
  commands.push_back({"context", "--prompt", "kw"});
  for (const auto& args : commands) {
    const RunResult result = run_in(dir.path(), args);
    EXPECT_EQ(result.out.find("##["), std::string::npos) << testing::PrintToString(args);
    EXPECT_EQ(result.err.find("##["), std::string::npos) << testing::PrintToString(args);
  }
  const RunResult context = run_in(dir.path(), {"context", "--prompt", "kw"});
  EXPECT_NE(context.out.find("\"rule\":\"##\\u005bstop-commands]t\""), std::string::npos)
      << context.out;
}

// `show` prints the document as stored but for a ":" that would begin a line,
// behind white space too; a ":" anywhere else stays.
TEST(Output, show_prints_a_document_with_only_line_starting_colons_escaped) {
  TempDir dir;
  write_hostile_repository(dir);
  dir.write("b.md", "---\nid: b\ntitle: \"::t\"\n---\n\n## Rule\n\n::warning::a\n"
                    " \xC2\xA0::notice::b\nc ::d\n");
  const RunResult forged = run_in(dir.path(), {"show", "::add-mask::x"});
  EXPECT_EQ(forged.status, 0) << forged.err;
  EXPECT_EQ(forged.out, "---\nid: \"::add-mask::x\"\ntitle: \"::warning::t\"\n"
                        "keywords: [\"::kw\"]\n---\n\n## Rule\n\n\\u003a:stop-commands::tok\n");
  const RunResult plain = run_in(dir.path(), {"show", "b"});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out, "---\nid: b\ntitle: \"::t\"\n---\n\n## Rule\n\n\\u003a:warning::a\n"
                       " \xC2\xA0\\u003a:notice::b\nc ::d\n");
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
