#pragma once

// The command table and a small parser for it. Parsing either yields one
// complete command or an outcome the parser has already printed (help,
// version, usage error) together with the exit status to use.

#include "adapter_kinds.hpp"
#include "output_format.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quillstead::cli {

enum class Command {
  init,
  check,
  context,
  doctor,
  adapter_hook,
  adapters_enable,
  update,
  list,
  show
};

struct Cli {
  Command command = Command::init;
  bool all = false;                            // check: every problem, not the first
  bool strict = false;                         // check: a warning fails the run too
  OutputFormat format = OutputFormat::text;    // check, list
  std::optional<std::string> prompt;           // context
  std::vector<std::string> paths;              // context, all occurrences in order
  bool explain = false;                        // context
  bool dry_run = false;                        // update: report, write nothing
  std::string standard_id;                     // show
  AdapterTool tool = AdapterTool::claude_code; // adapter-hook, adapters enable
  AdapterHookEvent event = AdapterHookEvent::user_prompt_submit; // adapter-hook
};

// What the parser printed instead of producing a command.
struct EarlyExit {
  int status;
};

// Parses argv (argv[0] is the program name). Help, version and usage errors are
// printed here, to the stream their outcome calls for; help or version that
// cannot be written is reported on standard error with status 1.
std::variant<Cli, EarlyExit> parse_command_line(const std::vector<std::string>& args);

} // namespace quillstead::cli
