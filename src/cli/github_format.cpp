// The GitHub format: workflow commands, which a GitHub Actions log shows as
// annotations on the files' lines.

#include "check_report.hpp"
#include "output_format.hpp"
#include "print.hpp"

#include <string_view>

namespace quillstead::cli {
namespace {

// GitHub's escaping of a workflow command's message; its properties also
// escape the characters that separate them.
std::string github_escaped(std::string_view text, bool property) {
  std::string out;
  for (const char c : text) {
    switch (c) {
    case '%':
      out += "%25";
      break;
    case '\r':
      out += "%0D";
      break;
    case '\n':
      out += "%0A";
      break;
    case ':':
      out += property ? "%3A" : ":";
      break;
    case ',':
      out += property ? "%2C" : ",";
      break;
    default:
      out += c;
    }
  }
  return out;
}

std::string workflow_command(const diagnostics::Diagnostic& diagnostic) {
  // The log that shows these commands is a terminal too.
  return escape_controls("::" + std::string(severity_word(diagnostic.severity)) +
                         " file=" + github_escaped(diagnostic.path, true) +
                         ",line=" + std::to_string(diagnostic.line) +
                         ",col=" + std::to_string(diagnostic.column) +
                         "::" + github_escaped(diagnostic.message, false)) +
         "\n";
}

} // namespace

std::string check_github(const diagnostics::CheckAllReport& report) {
  std::string out;
  for (const diagnostics::Diagnostic& diagnostic : report.diagnostics) {
    out += workflow_command(diagnostic);
  }
  return out + check_summary_line(report) + "\n";
}

} // namespace quillstead::cli
