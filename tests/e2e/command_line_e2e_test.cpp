/*
 * Runs the quillstead binary from a fresh temporary directory with given arguments and checks its
 * exit status, which output stream carries text, and what that text says. A first parameterised
 * suite pairs each argument list with an expected status and a substring that must appear on
 * exactly one stream. Two fixed tests check the order and wording of the top-level help listing. A
 * second parameterised suite compares the first line of each usage error, including any suggested
 * spelling, word for word. Each case starts its own process in its own directory, so no state
 * passes between cases.
 */
#include "e2e_support.hpp"

#include <cctype>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using quillstead::e2e::run_quillstead;
using quillstead::e2e::RunOptions;
using quillstead::e2e::TempDir;

namespace {

// Chooses which of the two captured streams must carry the expected text; the test requires the
// other one to be exactly empty.
enum class Stream { out, err };

// One command line and its expected outcome: in the listed cases, help and version requests give
// status 0 on stdout, and usage errors give status 2 on stderr.
struct UsageCase {
  std::vector<std::string> args;
  int status;
  Stream stream; // where the text must appear (the other stream stays empty)
  // Checked as a substring found anywhere in the chosen stream, not as the whole output.
  std::string must_contain;
};

// Keeps test names readable in CTest's listing.
void PrintTo(const UsageCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.args);
}

// Carries no state of its own; every case comes from the UsageAndHelp instantiation below.
class CommandLine : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CommandLine, gives_the_expected_status_and_stream) {
  const UsageCase& c = GetParam();
  // A new directory per case keeps runs from seeing each other's files.
  TempDir dir;
  // Passes an empty input string and an empty set of extra variables, so only the arguments vary
  // between cases.
  auto result = run_quillstead(c.args, RunOptions{dir.path(), "", {}});
  // On failure both streams are printed, showing what the program actually said.
  EXPECT_EQ(result.status, c.status) << result.out << result.err;
  const std::string& text = c.stream == Stream::out ? result.out : result.err;
  const std::string& other = c.stream == Stream::out ? result.err : result.out;
  EXPECT_NE(text.find(c.must_contain), std::string::npos) << text;
  // An exact empty match, so a run that writes anything at all to the wrong stream fails, even
  // alongside correct text.
  EXPECT_EQ(other, "");
}

// Built with an explicit length of 4, so the final lone lead byte is kept and the argument is not
// valid UTF-8. The cases below expect it rejected where it is parsed as a value, and ignored when
// it follows --version or --help.
const std::string k_bad_utf8("caf\xC3", 4);

// No arguments and a bare group command both print help to stderr with status 2, while an explicit
// help request prints to stdout with status 0. Repeated single-use options, extra positionals and
// case-different values are usage errors.
INSTANTIATE_TEST_SUITE_P(
    UsageAndHelp, CommandLine,
    ::testing::Values(
        UsageCase{{}, 2, Stream::err, "Agent-context and documentation-governance framework."},
        UsageCase{{"adapters"}, 2, Stream::err, "Manage tool adapters for this repository."},
        UsageCase{
            {"--help"}, 0, Stream::out, "Agent-context and documentation-governance framework."},
        UsageCase{{"-h"}, 0, Stream::out, "Print version"},
        UsageCase{
            {"help"}, 0, Stream::out, "Print this message or the help of the given subcommand(s)"},
        UsageCase{{"help", "context"},
                  0,
                  Stream::out,
                  "The prompt text to match against standard keywords."},
        UsageCase{
            {"help", "adapter-hook"}, 0, Stream::out, "Respond to a live agent-tool hook event"},
        UsageCase{{"adapter-hook", "--help"}, 0, Stream::out, "--event <EVENT>"},
        UsageCase{{"adapters", "help"}, 0, Stream::out, "enable"},
        UsageCase{
            {"adapters", "help", "enable"}, 0, Stream::out, "Wire quillstead's live-hook adapter"},
        UsageCase{{"adapters", "enable", "--help"}, 0, Stream::out, "<TOOL>"},
        UsageCase{{"context", "-h"}, 0, Stream::out, "--paths <PATHS>..."},
        UsageCase{{"--version"}, 0, Stream::out, "quillstead 0.1.8"},
        UsageCase{{"-V"}, 0, Stream::out, "0.1.8"},
        UsageCase{{"init", "--version"}, 2, Stream::err, "--version"},
        UsageCase{{"frobnicate"}, 2, Stream::err, "frobnicate"},
        UsageCase{{"check", "--verbose"}, 2, Stream::err, "--verbose"},
        UsageCase{{"check", "--help"}, 0, Stream::out, "--format <FORMAT>"},
        UsageCase{{"check", "--all=yes"}, 2, Stream::err, "unexpected value 'yes' for '--all'"},
        UsageCase{{"check", "--strict", "--strict"}, 2, Stream::err, "--strict"},
        UsageCase{{"check", "--format", "xml"}, 2, Stream::err, "text, json, github"},
        UsageCase{
            {"list", "--format", "github"},
            2,
            Stream::err,
            "invalid value 'github' for '--format <FORMAT>'\n  [possible values: text, json]"},
        UsageCase{{"check", "--format"}, 2, Stream::err, "--format <FORMAT>"},
        UsageCase{{"context", "--prompt", "a", "--prompt", "b"}, 2, Stream::err, "--prompt"},
        UsageCase{{"context", "--paths"}, 2, Stream::err, "--paths"},
        UsageCase{{"context", "--prompt"}, 2, Stream::err, "--prompt"},
        UsageCase{{"adapter-hook", "claude-code"}, 2, Stream::err, "--event"},
        UsageCase{{"adapter-hook", "--tool", "codex", "--event", "session-start"},
                  2,
                  Stream::err,
                  "--tool"},
        UsageCase{{"adapter-hook", "Codex", "--event", "session-start"}, 2, Stream::err, "Codex"},
        UsageCase{
            {"adapter-hook", "codex", "--event", "Session-Start"}, 2, Stream::err, "Session-Start"},
        UsageCase{{"adapters", "enable"}, 2, Stream::err, "<TOOL>"},
        UsageCase{{"adapters", "enable", "codex", "codex"}, 2, Stream::err, "codex"},
        UsageCase{{"adapters", "disable", "codex"}, 2, Stream::err, "disable"},
        UsageCase{{"context", "--prompt", k_bad_utf8}, 2, Stream::err, "UTF-8"},
        UsageCase{
            {"adapter-hook", k_bad_utf8, "--event", "session-start"}, 2, Stream::err, "UTF-8"},
        UsageCase{{"--version", k_bad_utf8}, 0, Stream::out, "quillstead 0.1.8\n"},
        UsageCase{{"context", "--help", k_bad_utf8}, 0, Stream::out, "--paths <PATHS>..."},
        UsageCase{{"help", "help"}, 0, Stream::out, "Usage: quillstead help [COMMAND]...\n"},
        UsageCase{{"adapters", "help", "help"}, 0, Stream::out, "Usage: quillstead adapters help"},
        UsageCase{{"help", "nothing"}, 2, Stream::err, "nothing"}),
    [](const ::testing::TestParamInfo<UsageCase>& param_info) {
      // The index prefix keeps names unique even when two argument lists map to the same text. No
      // arguments gives just "case0". {"check", "--all=yes"} at index 18 becomes
      // "case18_check_xxallxyes".
      std::string name = "case" + std::to_string(param_info.index);
      for (const std::string& arg : param_info.param.args) {
        name += "_";
        for (char c : arg) {
          // The cast avoids passing a negative char, such as the 0xC3 byte, to isalnum, where that
          // is undefined. Other characters become 'x' because test names may hold only letters,
          // digits and underscores.
          name += std::isalnum(static_cast<unsigned char>(c)) ? c : 'x';
        }
      }
      return name;
    });

TEST(CommandLineHelp, lists_the_visible_commands_in_order_and_hides_the_hook) {
  TempDir dir;
  auto result = run_quillstead({"--help"}, RunOptions{dir.path(), "", {}});
  // The two-space indent and trailing space tie each name to the listing's command column, not to
  // the same word inside a description.
  const std::vector<std::string> order{"  init ",   "  check ",    "  context ",
                                       "  doctor ", "  adapters ", "  update ",
                                       "  list ",   "  show ",     "  help "};
  // Starting at 0 with a strict comparison also requires the first command to appear after some
  // leading text.
  std::size_t previous = 0;
  for (const std::string& name : order) {
    const std::size_t at = result.out.find(name);
    // ASSERT ends the test here, so npos is never stored as the next lower bound.
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_GT(at, previous) << name;
    previous = at;
  }
  // The hook command is accepted by the parser in the cases above, yet its name must not appear
  // anywhere in the top-level help.
  EXPECT_EQ(result.out.find("adapter-hook"), std::string::npos);
}

// Each description must appear unbroken in the help output. The adjacent literals join into one
// string, so output that wraps a description across lines fails here.
TEST(CommandLineHelp, shows_every_help_text_of_the_command_table) {
  TempDir dir;
  auto top = run_quillstead({"--help"}, RunOptions{dir.path(), "", {}}).out;
  for (const char* text :
       {"Scaffold quillstead.yaml and starter standards. Human-facing, run once per repository.",
        "Validate document schema, links, classification, selectors, and adapter configuration. "
        "Human- and CI-facing.",
        "Resolve the standards relevant to a prompt or a set of changed paths, as JSON on stdout. "
        "Adapter-facing: agent integrations call this, humans do not run it directly.",
        "Validate the local installation and adapter wiring. Human- and CI-facing.",
        "Manage tool adapters for this repository. Human-facing.",
        "Sync this repository's suite pins and adapter config to the installed quillstead "
        "version. Human- and CI-facing.",
        "List every standard with its source, must-read, superseded-by, keywords and paths. "
        "Human-facing.",
        "Print the whole document of the standard with the given id. Human- and "
        "adapter-facing."}) {
    EXPECT_NE(top.find(text), std::string::npos) << text;
  }
}

// The first line of a usage error: a misspelt command, option or value names
// the nearest known one; the rest of the message stays as it was.
struct SuggestionCase {
  std::vector<std::string> args;
  // Compared exactly against everything before the first blank line that precedes "Usage: ".
  std::string first_line;
};

void PrintTo(const SuggestionCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.args);
}

class UsageSuggestion : public ::testing::TestWithParam<SuggestionCase> {};

TEST_P(UsageSuggestion, first_line_names_the_closest_known_word) {
  TempDir dir;
  const auto result = run_quillstead(GetParam().args, RunOptions{dir.path(), "", {}});
  // Every misspelling, with or without a suggestion, is a usage error with status 2.
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  // When "\n\nUsage: " is absent, find returns npos and substr keeps all of stderr. In that case
  // the whole message must equal first_line, as with the missing <ID> of "show".
  EXPECT_EQ(result.err.substr(0, result.err.find("\n\nUsage: ")), GetParam().first_line);
}

// Close misspellings, including a wrong letter case such as "Context", get a "did you mean"
// clause. For invalid values, the clause sits before the possible-values line. Words with nothing
// close, such as "frobnicate", keep the plain message.
INSTANTIATE_TEST_SUITE_P(
    MisspeltWords, UsageSuggestion,
    ::testing::Values(
        SuggestionCase{{"chek"}, "error: unrecognized subcommand 'chek'; did you mean `check`?"},
        SuggestionCase{{"lsit"}, "error: unrecognized subcommand 'lsit'; did you mean `list`?"},
        SuggestionCase{{"hlep"}, "error: unrecognized subcommand 'hlep'; did you mean `help`?"},
        SuggestionCase{{"Context"},
                       "error: unrecognized subcommand 'Context'; did you mean `context`?"},
        SuggestionCase{{"help", "contxt"},
                       "error: unrecognized subcommand 'contxt'; did you mean `context`?"},
        SuggestionCase{{"adapters", "enabel", "codex"},
                       "error: unrecognized subcommand 'enabel'; did you mean `enable`?"},
        SuggestionCase{{"--verison"},
                       "error: unexpected argument '--verison' found; did you mean `--version`?"},
        SuggestionCase{{"init", "--hepl"},
                       "error: unexpected argument '--hepl' found; did you mean `--help`?"},
        SuggestionCase{{"context", "--promt", "x"},
                       "error: unexpected argument '--promt' found; did you mean `--prompt`?"},
        SuggestionCase{{"context", "--pahts=a"},
                       "error: unexpected argument '--pahts=a' found; did you mean `--paths`?"},
        SuggestionCase{{"context", "--explian"},
                       "error: unexpected argument '--explian' found; did you mean `--explain`?"},
        SuggestionCase{{"list", "--fromat", "json"},
                       "error: unexpected argument '--fromat' found; did you mean `--format`?"},
        SuggestionCase{{"list", "--format", "jsno"},
                       "error: invalid value 'jsno' for '--format <FORMAT>'; did you mean "
                       "`json`?\n  [possible values: text, json]"},
        SuggestionCase{{"adapters", "enable", "codx"},
                       "error: invalid value 'codx' for '<TOOL>'; did you mean `codex`?\n  "
                       "[possible values: claude-code, codex, gemini-cli, copilot-cli, "
                       "qwen-code]"},
        SuggestionCase{{"adapter-hook", "claude_code", "--event", "session-start"},
                       "error: invalid value 'claude_code' for '<TOOL>'; did you mean "
                       "`claude-code`?\n  [possible values: claude-code, codex, gemini-cli, "
                       "copilot-cli, qwen-code]"},
        SuggestionCase{{"adapter-hook", "codex", "--event", "sesion-start"},
                       "error: invalid value 'sesion-start' for '--event <EVENT>'; did you mean "
                       "`session-start`?\n  [possible values: user-prompt-submit, session-start, "
                       "pre-tool-use]"},
        // Nothing close: the message as it always was.
        SuggestionCase{{"frobnicate"}, "error: unrecognized subcommand 'frobnicate'"},
        SuggestionCase{{"adapter-hok"}, "error: unrecognized subcommand 'adapter-hok'"},
        SuggestionCase{{"check", "--verbose"}, "error: unexpected argument '--verbose' found"},
        SuggestionCase{{"check", "--x"}, "error: unexpected argument '--x' found"},
        SuggestionCase{{"adapters", "enable", "vim"},
                       "error: invalid value 'vim' for '<TOOL>'\n  [possible values: "
                       "claude-code, codex, gemini-cli, copilot-cli, qwen-code]"},
        // The flag and the positional argument of the new commands.
        SuggestionCase{{"context", "--explain=yes"},
                       "error: unexpected value 'yes' for '--explain' found; no more were "
                       "expected"},
        SuggestionCase{{"context", "--explain", "--explain"},
                       "error: the argument '--explain' cannot be used multiple times"},
        SuggestionCase{{"show"},
                       "error: the following required arguments were not provided:\n  <ID>"},
        SuggestionCase{{"show", "a", "b"}, "error: unexpected argument 'b' found"}),
    [](const ::testing::TestParamInfo<SuggestionCase>& param_info) {
      // Names use only the index because these arguments hold characters such as '=' and '_' that
      // are not used in names here.
      return "case" + std::to_string(param_info.index);
    });

// Checks the full stderr of one misspelling, so the appended suggestion must leave the usage line,
// the help hint and the exit status unchanged.
TEST(UsageSuggestionMessage, keeps_the_usage_line_hint_and_status) {
  TempDir dir;
  const auto result = run_quillstead({"chek"}, RunOptions{dir.path(), "", {}});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "error: unrecognized subcommand 'chek'; did you mean `check`?\n\n"
                        "Usage: quillstead <COMMAND>\n\nFor more information, try '--help'.\n");
}

} // namespace
