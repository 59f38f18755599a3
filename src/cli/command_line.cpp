/*
 * Turns the program's arguments into either a Cli describing one command or an EarlyExit carrying
 * an exit code. parse_command_line first walks subcommand words down the static CommandSpec tree
 * from command_table, answering help, version and the `help` command on the way. It then hands the
 * remaining words to LeafParser, which matches them against the leaf's ArgumentSpec rows and
 * records each value through store_value. Usage errors go to standard error with status 2. Help
 * and version go to standard output through print_unchanged.
 */
#include "command_line.hpp"

#include "print.hpp"
#include "util/closest_name.hpp"
#include "util/utf8.hpp"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string_view>

// The table below is the whole command line. The parser walks it left to
// right: subcommand words first, then the chosen command's options and
// positional values, in any order. Messages follow the familiar shape of
// "error: ...", a usage line and a hint, so that they read like other tools';
// a misspelt command, option or value also gets the nearest known name.

namespace quillstead::cli {
namespace {

constexpr std::string_view k_program = "quillstead";
constexpr std::string_view k_version = "0.1.8";
constexpr std::string_view k_about = "Agent-context and documentation-governance framework.";
constexpr std::string_view k_help_command_help =
    "Print this message or the help of the given subcommand(s)";

// One id per destination in Cli. store_value switches on it, so a new argument needs a case there
// too.
enum class ArgumentId {
  prompt,
  paths,
  explain,
  tool,
  event,
  format,
  standard_id,
  all,
  strict,
  dry_run
};

// One row of a command's argument list. A positional row is filled by take_positional in table
// order, one word each. An option row is matched by its exact long_name.
struct ArgumentSpec {
  ArgumentId id;
  std::string_view long_name;  // empty for a positional argument
  std::string_view value_name; // empty for a flag, an option that takes no value
  bool required;
  bool many_values; // one or more values per occurrence; occurrences add up
  // Only the tool, event and format rows carry a list. Whether a value is accepted is decided by
  // store_value's lookups; this list feeds the help text and the spelling suggestions.
  std::span<const std::string_view> allowed; // any value when empty
  std::string_view help;

  bool positional() const { return long_name.empty(); }
  bool takes_value() const { return !value_name.empty(); }
};

// A node of the command tree. While a node has subcommands the parser always descends further, so
// only a leaf's command ever reaches Cli.
struct CommandSpec {
  std::string_view name;
  std::string_view help;
  bool hidden;
  Command command;
  std::vector<ArgumentSpec> arguments;
  std::vector<CommandSpec> subcommands; // a command with subcommands requires one
};

// The names a table's rows go by, in its order.
template <typename Row> std::vector<std::string_view> names_of(std::span<const Row> rows) {
  std::vector<std::string_view> names;
  for (const Row& row : rows) {
    names.push_back(row.name);
  }
  return names;
}

// Built once, on the first call, as function statics. The tools, events and format vectors are
// statics as well because each ArgumentSpec::allowed is a span into them that must live as long as
// the table.
const CommandSpec& command_table() {
  static const std::vector<std::string_view> tools = names_of(adapter_tools());
  static const std::vector<std::string_view> events = names_of(hook_events());
  static const std::vector<std::string_view> check_formats = format_names(Command::check);
  static const std::vector<std::string_view> list_formats = format_names(Command::list);
  // The root's name starts every command_path, for example "quillstead check". Its Command::init
  // is never used, since the root has subcommands.
  static const CommandSpec root{
      k_program,
      k_about,
      false,
      Command::init,
      {},
      {
          {"init",
           "Scaffold quillstead.yaml and starter standards. Human-facing, run once per repository.",
           false,
           Command::init,
           {},
           {}},
          {"check",
           "Validate document schema, links, classification, selectors, and adapter "
           "configuration. Human- and CI-facing.",
           false,
           Command::check,
           {
               {ArgumentId::all,
                "--all",
                "",
                false,
                false,
                {},
                "Report every problem at its file, line and column, then the warnings and a "
                "summary, on stdout."},
               {ArgumentId::strict,
                "--strict",
                "",
                false,
                false,
                {},
                "Fail on warnings too. Implies --all."},
               {ArgumentId::format, "--format", "FORMAT", false, false, check_formats,
                k_check_format_help},
           },
           {}},
          {"context",
           "Resolve the standards relevant to a prompt or a set of changed paths, as JSON on "
           "stdout. Adapter-facing: agent integrations call this, humans do not run it directly.",
           false,
           Command::context,
           {
               {ArgumentId::prompt,
                "--prompt",
                "PROMPT",
                false,
                false,
                {},
                "The prompt text to match against standard keywords."},
               {ArgumentId::paths,
                "--paths",
                "PATHS",
                false,
                true,
                {},
                "One or more changed-file paths to match against standard path globs."},
               {ArgumentId::explain,
                "--explain",
                "",
                false,
                false,
                {},
                "Add to each standard the reason it was selected."},
           },
           {}},
          {"doctor",
           "Validate the local installation and adapter wiring. Human- and CI-facing.",
           false,
           Command::doctor,
           {},
           {}},
          {"adapter-hook",
           "Respond to a live agent-tool hook event on stdin/stdout. Adapter-facing: invoked by "
           "generated hook configuration, not run by hand.",
           true,
           Command::adapter_hook,
           {
               {ArgumentId::tool, "", "TOOL", true, false, tools, ""},
               {ArgumentId::event, "--event", "EVENT", true, false, events, ""},
           },
           {}},
          {"adapters",
           "Manage tool adapters for this repository. Human-facing.",
           false,
           Command::adapters_enable,
           {},
           {
               {"enable",
                "Wire quillstead's live-hook adapter into the given tool's config. Human-facing, "
                "safe to rerun.",
                false,
                Command::adapters_enable,
                {{ArgumentId::tool, "", "TOOL", true, false, tools, ""}},
                {}},
           }},
          {"update",
           "Sync this repository's suite pins and adapter config to the installed quillstead "
           "version. Human- and CI-facing.",
           false,
           Command::update,
           {{ArgumentId::dry_run,
             "--dry-run",
             "",
             false,
             false,
             {},
             "Print what would change, and write nothing."}},
           {}},
          {"list",
           "List every standard with its source, must-read, superseded-by, keywords and paths. "
           "Human-facing.",
           false,
           Command::list,
           {{ArgumentId::format, "--format", "FORMAT", false, false, list_formats,
             k_list_format_help}},
           {}},
          {"show",
           "Print the whole document of the standard with the given id. Human- and "
           "adapter-facing.",
           false,
           Command::show,
           {{ArgumentId::standard_id,
             "",
             "ID",
             true,
             false,
             {},
             "The id of the standard to print, as list shows it."}},
           {}},
      }};
  return root;
}

// --- Text of help, usage and errors ----------------------------------------

std::string command_path(std::span<const CommandSpec* const> path) {
  // Joins the node names with single spaces, for example root, adapters, enable giving "quillstead
  // adapters enable".
  std::string text;
  for (const CommandSpec* entry : path) {
    if (!text.empty()) {
      text += ' ';
    }
    text += entry->name;
  }
  return text;
}

// For example "--all" for a flag, "--format <FORMAT>" for an option, "<TOOL>" for a positional and
// "--paths <PATHS>..." for a many-valued option.
std::string argument_label(const ArgumentSpec& argument) {
  if (!argument.takes_value()) {
    return std::string(argument.long_name);
  }
  std::string label = argument.positional() ? "<" + std::string(argument.value_name) + ">"
                                            : std::string(argument.long_name) + " <" +
                                                  std::string(argument.value_name) + ">";
  if (argument.many_values) {
    label += "...";
  }
  return label;
}

// Order is "[OPTIONS]" when any option is optional, then the required options, then the
// positionals. For adapter-hook this gives "Usage: quillstead adapter-hook --event <EVENT>
// <TOOL>".
std::string usage_line(std::span<const CommandSpec* const> path) {
  const CommandSpec& entry = *path.back();
  std::string usage = "Usage: " + command_path(path);
  if (!entry.subcommands.empty()) {
    return usage + " <COMMAND>";
  }
  bool has_optional = false;
  for (const ArgumentSpec& argument : entry.arguments) {
    has_optional = has_optional || (!argument.required && !argument.positional());
  }
  if (has_optional) {
    usage += " [OPTIONS]";
  }
  for (const ArgumentSpec& argument : entry.arguments) {
    if (argument.required && !argument.positional()) {
      usage += " " + argument_label(argument);
    }
  }
  for (const ArgumentSpec& argument : entry.arguments) {
    if (argument.positional()) {
      usage += " " + argument_label(argument);
    }
  }
  return usage;
}

// Pads every label to the widest label plus two spaces. With "--all" (5) and "--strict" (8) the
// width is 8, so "--all" gets 8-5+2 = 5 spaces before its help. A row without help gets no
// padding.
void append_rows(std::string& text, const std::vector<std::pair<std::string, std::string>>& rows) {
  std::size_t width = 0;
  for (const auto& row : rows) {
    width = std::max(width, row.first.size());
  }
  for (const auto& [label, help] : rows) {
    text += "  " + label;
    if (!help.empty()) {
      text += std::string(width - label.size() + 2, ' ') + help;
    }
    text += '\n';
  }
}

// Comma-separated, for example "text, json". When nothing is allowed the result is empty.
std::string possible_values(const ArgumentSpec& argument) {
  std::string text;
  for (std::string_view value : argument.allowed) {
    text += text.empty() ? "" : ", ";
    text += value;
  }
  return text;
}

// Layout is help, usage, then Commands (visible subcommands plus `help`), Arguments and Options.
// Hidden commands are left out of the listing but can still be reached by name.
std::string help_text(std::span<const CommandSpec* const> path) {
  const CommandSpec& entry = *path.back();
  const bool top_level = path.size() == 1;
  std::string text = std::string(entry.help) + "\n\n" + usage_line(path) + "\n";

  if (!entry.subcommands.empty()) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const CommandSpec& sub : entry.subcommands) {
      if (!sub.hidden) {
        rows.emplace_back(std::string(sub.name), std::string(sub.help));
      }
    }
    rows.emplace_back("help", std::string(k_help_command_help));
    text += "\nCommands:\n";
    append_rows(text, rows);
  }

  std::vector<std::pair<std::string, std::string>> positionals;
  std::vector<std::pair<std::string, std::string>> options;
  for (const ArgumentSpec& argument : entry.arguments) {
    std::string help(argument.help);
    if (!argument.allowed.empty()) {
      // The value list follows the help after a space, or stands alone when the row has no help,
      // as adapter-hook's TOOL has none.
      help += (help.empty() ? "" : " ") + ("[possible values: " + possible_values(argument) + "]");
    }
    if (argument.positional()) {
      positionals.emplace_back(argument_label(argument), help);
    } else {
      // The four spaces line up "--" under the "--help" of "-h, --help".
      options.emplace_back("    " + argument_label(argument), help);
    }
  }
  options.emplace_back("-h, --help", "Print help");
  if (top_level) {
    // --version is listed only at the top level, the one place parse_command_line accepts it.
    options.emplace_back("-V, --version", "Print version");
  }
  if (!positionals.empty()) {
    text += "\nArguments:\n";
    append_rows(text, positionals);
  }
  text += "\nOptions:\n";
  append_rows(text, options);
  return text;
}

// For messages on standard error, where a failure to write has nowhere to go.
void write(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// Help and version asked for go to standard output. When they cannot be
// written the run has failed like any command whose result is lost: it says
// so, under the name of the command whose help it is, and exits 1.
EarlyExit print_asked_for(std::span<const CommandSpec* const> path, const std::string& text) {
  // Drops the root from the path, so the name given is "check" or "adapters enable", and empty at
  // the top level.
  const std::string command = command_path(path.subspan(1));
  return EarlyExit{print_unchanged(command, text)};
}

EarlyExit print_help(std::span<const CommandSpec* const> path) {
  return print_asked_for(path, help_text(path));
}

// The help shown in place of a usage error, when a command that needs a
// subcommand is given none.
EarlyExit print_help_as_error(std::span<const CommandSpec* const> path) {
  // Status 2, as for any usage error, with the help on standard error instead of standard output.
  write(stderr, help_text(path));
  return EarlyExit{2};
}

// The names a misspelt word is compared with: the visible subcommands and
// `help`, or the options (`--help`, and `--version` at the top level).
std::vector<std::string_view> subcommand_names(const CommandSpec& entry) {
  std::vector<std::string_view> names;
  for (const CommandSpec& sub : entry.subcommands) {
    if (!sub.hidden) {
      names.push_back(sub.name);
    }
  }
  names.push_back("help");
  return names;
}

std::vector<std::string_view> option_names(std::span<const CommandSpec* const> path) {
  std::vector<std::string_view> names;
  for (const ArgumentSpec& argument : path.back()->arguments) {
    if (!argument.positional()) {
      names.push_back(argument.long_name);
    }
  }
  names.push_back("--help");
  // Matches where --version is accepted, so it is suggested only at the top level.
  if (path.size() == 1) {
    names.push_back("--version");
  }
  return names;
}

// The message, with "; did you mean `X`?" when a known name is close to the typed one.
std::string with_suggestion(std::string message, std::string_view typed,
                            std::span<const std::string_view> known) {
  const std::string suggestion = closest_name::did_you_mean(typed, known);
  if (!suggestion.empty()) {
    message += "; " + suggestion;
  }
  return message;
}

// Prints "error: MESSAGE", a blank line, the usage line of the current node and a pointer to
// --help, then exits 2.
EarlyExit usage_error(std::span<const CommandSpec* const> path, const std::string& message) {
  write(stderr, "error: " + message + "\n\n" + usage_line(path) +
                    "\n\nFor more information, try '--help'.\n");
  return EarlyExit{2};
}

// --- Parsing ---------------------------------------------------------------

// Words are checked as they are taken, so that an earlier --help or --version
// still wins over a bad word after it.
EarlyExit invalid_utf8(std::span<const CommandSpec* const> path) {
  return usage_error(path, "invalid UTF-8 was detected in one or more arguments");
}

EarlyExit unrecognized_subcommand(std::span<const CommandSpec* const> path,
                                  const std::string& name) {
  return usage_error(path,
                     with_suggestion("unrecognized subcommand '" + escape_controls(name) + "'",
                                     name, subcommand_names(*path.back())));
}

// An option the command does not have; the name it is compared by ends at any "=".
EarlyExit unexpected_option(std::span<const CommandSpec* const> path, const std::string& word) {
  // "--formt=json" is compared as "--formt", so a typo in an option given with "=" still gets a
  // suggestion.
  const std::string_view name = std::string_view(word).substr(0, word.find('='));
  return usage_error(path,
                     with_suggestion("unexpected argument '" + escape_controls(word) + "' found",
                                     name, option_names(path)));
}

// A lone "-" is not an option and is taken as a value. Any longer word starting with '-', "--"
// included, is treated as an option.
bool looks_like_option(std::string_view word) {
  return word.size() > 1 && word[0] == '-';
}

// Hidden subcommands match too, so `adapter-hook` is reachable by name although help does not list
// it.
const CommandSpec* find_subcommand(const CommandSpec& entry, std::string_view name) {
  for (const CommandSpec& sub : entry.subcommands) {
    if (sub.name == name) {
      return &sub;
    }
  }
  return nullptr;
}

// Stores one value of an argument into the command (a flag is stored with an
// empty value). False when the value names no tool, event or format: the same
// tables give the allowed values and the lookup.
bool store_value(Cli& cli, ArgumentId id, const std::string& value) {
  switch (id) {
  case ArgumentId::prompt:
    cli.prompt = value;
    return true;
  case ArgumentId::paths:
    cli.paths.push_back(value);
    return true;
  case ArgumentId::explain:
    cli.explain = true;
    return true;
  case ArgumentId::format:
    // The formats depend on the command. The LeafParser constructor sets cli.command before any
    // value is stored, so this lookup always sees the leaf's command.
    if (const auto format = find_format(cli.command, value)) {
      cli.format = *format;
      // `check` writes a report, in any form, only for --all.
      cli.all = cli.all || cli.command == Command::check;
      return true;
    }
    return false;
  case ArgumentId::standard_id:
    cli.standard_id = value;
    return true;
  case ArgumentId::tool:
    if (const AdapterToolRow* tool = find_adapter_tool(value)) {
      cli.tool = tool_of(*tool);
      return true;
    }
    return false;
  case ArgumentId::event:
    if (const auto event = find_hook_event(value)) {
      cli.event = *event;
      return true;
    }
    return false;
  case ArgumentId::dry_run:
    cli.dry_run = true;
    return true;
  // Setting all here is what makes the help's "Implies --all" true.
  case ArgumentId::strict:
    cli.strict = true;
    cli.all = true;
    return true;
  case ArgumentId::all:
    cli.all = true;
    return true;
  }
  return false;
}

// Parses the words after the subcommand path. m_next is shared between parse and take_option, so
// an option can consume the words that follow it. m_seen, indexed like m_spec.arguments, records
// which arguments have been used.
class LeafParser {
public:
  // The initializers rely on declaration order: m_spec reads m_path and m_seen reads m_spec.
  // Reordering the fields below would read members that are not set yet. words must outlive the
  // parser.
  LeafParser(std::vector<const CommandSpec*> path, const std::vector<std::string>& words)
      : m_path(std::move(path)), m_spec(*m_path.back()), m_words(words),
        m_seen(m_spec.arguments.size(), false) {
    // Set first, so that a --format value is looked up among this command's formats.
    m_cli.command = m_spec.command;
  }

  std::variant<Cli, EarlyExit> parse() {
    bool only_values = false;
    for (m_next = 0; m_next < m_words.size();) {
      const std::string& word = m_words[m_next++];
      if (!utf8::is_valid(word)) {
        return invalid_utf8(m_path);
      }
      // After "--", every word is a value, even "-h" or "--x"; for example `show -- -odd` takes
      // "-odd" as the ID.
      if (!only_values && word == "--") {
        only_values = true;
        continue;
      }
      if (!only_values && (word == "-h" || word == "--help")) {
        return print_help(m_path);
      }
      std::optional<EarlyExit> problem =
          !only_values && looks_like_option(word) ? take_option(word) : take_positional(word);
      if (problem) {
        return *problem;
      }
    }
    // Required arguments are checked only after every word is taken, so their order is free. A
    // --help anywhere returns before this check, so `adapter-hook --help` prints help without TOOL
    // or --event.
    if (auto problem = check_required()) {
      return *problem;
    }
    return m_cli;
  }

private:
  std::optional<EarlyExit> take_option(const std::string& word) {
    // Splits at the first '=', so in "--prompt=a=b" the value is "a=b".
    const std::size_t equals = word.find('=');
    const std::string_view name = std::string_view(word).substr(0, equals);
    for (std::size_t k = 0; k < m_spec.arguments.size(); ++k) {
      const ArgumentSpec& argument = m_spec.arguments[k];
      if (argument.positional() || argument.long_name != name) {
        continue;
      }
      // Repeating a flag or a single-value option is an error. Many-valued options add up instead,
      // so `--paths a b --paths c` gives a, b and c.
      if (m_seen[k] && !argument.many_values) {
        return usage_error(m_path, "the argument '" + argument_label(argument) +
                                       "' cannot be used multiple times");
      }
      m_seen[k] = true;
      if (!argument.takes_value()) {
        return take_flag(argument, word, equals);
      }
      std::vector<std::string> values;
      if (equals != std::string::npos) {
        values.push_back(word.substr(equals + 1));
      } else {
        // Without "=", takes the following words until one looks like an option, and at most one
        // word for a single-value option. So `--prompt --explain` reports a missing value.
        while (m_next < m_words.size() && !looks_like_option(m_words[m_next])) {
          values.push_back(m_words[m_next++]);
          if (!argument.many_values) {
            break;
          }
        }
      }
      if (values.empty()) {
        return usage_error(m_path, "a value is required for '" + argument_label(argument) +
                                       "' but none was supplied");
      }
      // The first bad value stops the parse; values before it have already been stored in m_cli.
      for (const std::string& value : values) {
        if (auto problem = accept_value(argument, value)) {
          return problem;
        }
      }
      return std::nullopt;
    }
    return unexpected_option(m_path, word);
  }

  // A flag takes no value, not even one given after "=".
  std::optional<EarlyExit> take_flag(const ArgumentSpec& argument, const std::string& word,
                                     std::size_t equals) {
    // "--all=yes" is rejected instead of being ignored.
    if (equals != std::string::npos) {
      return usage_error(m_path, "unexpected value '" + escape_controls(word.substr(equals + 1)) +
                                     "' for '" + argument_label(argument) +
                                     "' found; no more were expected");
    }
    // The result is not checked, because every flag's case in store_value returns true.
    store_value(m_cli, argument.id, "");
    return std::nullopt;
  }

  // Gives the word to the first positional not yet used. Once all are used, any further word is an
  // unexpected argument.
  std::optional<EarlyExit> take_positional(const std::string& word) {
    for (std::size_t k = 0; k < m_spec.arguments.size(); ++k) {
      const ArgumentSpec& argument = m_spec.arguments[k];
      if (argument.positional() && !m_seen[k]) {
        m_seen[k] = true;
        return accept_value(argument, word);
      }
    }
    return usage_error(m_path, "unexpected argument '" + escape_controls(word) + "' found");
  }

  std::optional<EarlyExit> accept_value(const ArgumentSpec& argument, const std::string& value) {
    if (!utf8::is_valid(value)) {
      return invalid_utf8(m_path);
    }
    if (!store_value(m_cli, argument.id, value)) {
      // The suggestion is compared against the allowed list, and the full list of possible values
      // follows on its own line.
      return usage_error(m_path, with_suggestion("invalid value '" + escape_controls(value) +
                                                     "' for '" + argument_label(argument) + "'",
                                                 value, argument.allowed) +
                                     "\n  [possible values: " + possible_values(argument) + "]");
    }
    return std::nullopt;
  }

  // Collects every missing required argument, one per line, so a single run reports all of them.
  std::optional<EarlyExit> check_required() {
    std::string missing;
    for (std::size_t k = 0; k < m_spec.arguments.size(); ++k) {
      if (m_spec.arguments[k].required && !m_seen[k]) {
        missing += "\n  " + argument_label(m_spec.arguments[k]);
      }
    }
    if (missing.empty()) {
      return std::nullopt;
    }
    return usage_error(m_path, "the following required arguments were not provided:" + missing);
  }

  std::vector<const CommandSpec*> m_path;
  const CommandSpec& m_spec;
  const std::vector<std::string>& m_words;
  std::vector<bool> m_seen;
  std::size_t m_next = 0;
  Cli m_cli;
};

// `help [COMMAND]...` prints the help of the named command, hidden ones included.
EarlyExit run_help_command(std::vector<const CommandSpec*> path,
                           std::span<const std::string> names) {
  // Each name descends one level. For example `help adapters enable` prints enable's help, while a
  // name past a leaf finds no subcommand and is reported as unrecognized.
  for (const std::string& name : names) {
    if (!utf8::is_valid(name)) {
      return invalid_utf8(path);
    }
    // At a leaf, "help" is not special and fails the lookup like any other name.
    if (name == "help" && !path.back()->subcommands.empty()) {
      // "help help" describes the help command itself.
      return print_asked_for(path, std::string(k_help_command_help) +
                                       "\n\nUsage: " + command_path(path) +
                                       " help [COMMAND]...\n\nArguments:\n  [COMMAND]...  Print "
                                       "help for the subcommand(s)\n");
    }
    const CommandSpec* sub = find_subcommand(*path.back(), name);
    if (sub == nullptr) {
      return unrecognized_subcommand(path, name);
    }
    path.push_back(sub);
  }
  return print_help(path);
}

} // namespace

std::variant<Cli, EarlyExit> parse_command_line(const std::vector<std::string>& args) {
  std::vector<const CommandSpec*> path{&command_table()};

  // args[0] is the program's own name and is skipped.
  std::size_t next = 1;
  // Descends until a leaf, a node with no subcommands, is reached.
  while (!path.back()->subcommands.empty()) {
    if (next >= args.size()) {
      // Running `quillstead` or `quillstead adapters` alone prints that node's help as an error.
      return print_help_as_error(path);
    }
    const std::string& word = args[next++];
    if (!utf8::is_valid(word)) {
      return invalid_utf8(path);
    }
    if (word == "-h" || word == "--help") {
      return print_help(path);
    }
    if (path.size() == 1 && (word == "-V" || word == "--version")) {
      return print_asked_for(path, std::string(k_program) + " " + std::string(k_version) + "\n");
    }
    if (word == "help") {
      // Every remaining word belongs to the help command and never reaches LeafParser.
      return run_help_command(path, std::span<const std::string>(args).subspan(next));
    }
    // Options before the subcommand are rejected; for example `quillstead --all check` fails at
    // "--all".
    if (looks_like_option(word)) {
      return unexpected_option(path, word);
    }
    const CommandSpec* sub = find_subcommand(*path.back(), word);
    if (sub == nullptr) {
      return unrecognized_subcommand(path, word);
    }
    path.push_back(sub);
  }

  // LeafParser keeps a reference to this vector. It lives until parse returns, which is all the
  // time the parser needs it.
  const std::vector<std::string> words(args.begin() + static_cast<std::ptrdiff_t>(next),
                                       args.end());
  return LeafParser(path, words).parse();
}

} // namespace quillstead::cli
