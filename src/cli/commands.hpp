#pragma once

// Runs one parsed command: calls its operation, prints its one line, and
// returns the exit status.

#include "command_line.hpp"

namespace quillstead::cli {

int run_command(const Cli& cli);

} // namespace quillstead::cli
