#pragma once

// The text of `check --all`: its problems as lines of text, one JSON array,
// or GitHub workflow commands, and the exit status they call for.

#include "command_line.hpp"
#include "diagnostics/check_all.hpp"

#include <string>

namespace quillstead::cli {

// Everything the command writes to standard output but the last newline.
// Text and GitHub end with the summary line "quillstead check: N standards,
// E errors, W warnings"; JSON is the array alone. Control characters are
// escaped in every form, bytes that are not UTF-8 are written as U+FFFD, and
// no text line begins with a path's own ":".
std::string render_check_report(const diagnostics::CheckAllReport& report, CheckFormat format);

// 1 when there is an error, or a warning under `strict`; else 0.
int check_report_status(const diagnostics::CheckAllReport& report, bool strict);

} // namespace quillstead::cli
