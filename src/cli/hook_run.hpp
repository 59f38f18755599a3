#pragma once

// The run of `adapter-hook`: an agent tool's event in on standard input, at most
// one line of answer out on standard output, and the session's state kept in
// between.

#include "adapter_kinds.hpp"

namespace quillstead::cli {

// Answers one hook event. Every failure is silent: the tool just gets no answer.
// Returns the exit status, always 0; never writes to standard error.
int run_adapter_hook(AdapterTool tool, AdapterHookEvent event);

} // namespace quillstead::cli
