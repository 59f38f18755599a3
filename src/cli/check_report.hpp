#pragma once

// What every form of the `check --all` report shares: the words and the
// summary line it is written with, and the exit status it calls for. The
// forms themselves are renderers of output_format.

#include "diagnostics/check_all.hpp"

#include <string>
#include <string_view>

namespace quillstead::cli {

// "error" or "warning".
std::string_view severity_word(diagnostics::Severity severity);

// "quillstead check: N standards, E errors, W warnings", without a newline.
std::string check_summary_line(const diagnostics::CheckAllReport& report);

// 1 when there is an error, or a warning under `strict`; else 0.
int check_report_status(const diagnostics::CheckAllReport& report, bool strict);

} // namespace quillstead::cli
