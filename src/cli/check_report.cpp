/*
 * Derives what every form of a `check --all` report shares from its diagnostics list. Each count
 * is a fresh pass over report.diagnostics, so the summary line and the exit status always agree
 * with the list as given.
 */
#include "check_report.hpp"

#include <algorithm>

namespace quillstead::cli {
namespace {

using diagnostics::Diagnostic;
using diagnostics::Severity;

std::size_t count_of(const diagnostics::CheckAllReport& report, Severity severity) {
  return static_cast<std::size_t>(
      std::count_if(report.diagnostics.begin(), report.diagnostics.end(),
                    [&](const Diagnostic& diagnostic) { return diagnostic.severity == severity; }));
}

} // namespace

std::string_view severity_word(Severity severity) {
  return severity == Severity::error ? "error" : "warning";
}

std::string check_summary_line(const diagnostics::CheckAllReport& report) {
  return "quillstead check: " + std::to_string(report.standard_count) + " standards, " +
         std::to_string(count_of(report, Severity::error)) + " errors, " +
         std::to_string(count_of(report, Severity::warning)) + " warnings";
}

int check_report_status(const diagnostics::CheckAllReport& report, bool strict) {
  if (count_of(report, Severity::error) > 0) {
    return 1;
  }
  // Warnings alone fail only under strict; for example 0 errors and 3 warnings give 1 with strict
  // and 0 without.
  return strict && count_of(report, Severity::warning) > 0 ? 1 : 0;
}

} // namespace quillstead::cli
