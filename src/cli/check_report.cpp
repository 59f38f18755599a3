#include "check_report.hpp"

#include "print.hpp"
#include "util/json_text.hpp"
#include "util/utf8.hpp"

#include <algorithm>
#include <string_view>

namespace quillstead::cli {
namespace {

using diagnostics::Diagnostic;
using diagnostics::Severity;

std::string_view severity_word(Severity severity) {
  return severity == Severity::error ? "error" : "warning";
}

std::size_t count_of(const diagnostics::CheckAllReport& report, Severity severity) {
  return static_cast<std::size_t>(
      std::count_if(report.diagnostics.begin(), report.diagnostics.end(),
                    [&](const Diagnostic& diagnostic) { return diagnostic.severity == severity; }));
}

std::string summary_line(const diagnostics::CheckAllReport& report) {
  return "quillstead check: " + std::to_string(report.standard_count) + " standards, " +
         std::to_string(count_of(report, Severity::error)) + " errors, " +
         std::to_string(count_of(report, Severity::warning)) + " warnings";
}

// The line begins with the file's path, which the repository chose.
std::string text_line(const Diagnostic& diagnostic) {
  return escape_line_start(diagnostic.path + ":" + std::to_string(diagnostic.line) + ":" +
                           std::to_string(diagnostic.column) + ": " +
                           std::string(severity_word(diagnostic.severity)) + ": " +
                           diagnostic.message) +
         "\n";
}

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

std::string github_line(const Diagnostic& diagnostic) {
  // The log that shows these commands is a terminal too.
  return escape_controls("::" + std::string(severity_word(diagnostic.severity)) +
                         " file=" + github_escaped(diagnostic.path, true) +
                         ",line=" + std::to_string(diagnostic.line) +
                         ",col=" + std::to_string(diagnostic.column) +
                         "::" + github_escaped(diagnostic.message, false)) +
         "\n";
}

std::string json_array(const diagnostics::CheckAllReport& report) {
  std::string out = "[";
  for (const Diagnostic& diagnostic : report.diagnostics) {
    out += out.size() == 1 ? "{\"path\":" : ",{\"path\":";
    // A file name need not be UTF-8; JSON must be. U+FFFD marks each byte
    // that is not, so the rest of the name still finds the file.
    json_text::append_json_string(out, utf8::to_valid(diagnostic.path));
    out += ",\"line\":" + std::to_string(diagnostic.line) +
           ",\"column\":" + std::to_string(diagnostic.column) + ",\"severity\":\"" +
           std::string(severity_word(diagnostic.severity)) + "\",\"message\":";
    json_text::append_json_string(out, utf8::to_valid(diagnostic.message));
    out += '}';
  }
  return out + "]";
}

} // namespace

std::string render_check_report(const diagnostics::CheckAllReport& report, CheckFormat format) {
  if (format == CheckFormat::json) {
    return json_array(report);
  }
  std::string out;
  for (const Diagnostic& diagnostic : report.diagnostics) {
    out += format == CheckFormat::github ? github_line(diagnostic) : text_line(diagnostic);
  }
  return out + summary_line(report);
}

int check_report_status(const diagnostics::CheckAllReport& report, bool strict) {
  if (count_of(report, Severity::error) > 0) {
    return 1;
  }
  return strict && count_of(report, Severity::warning) > 0 ? 1 : 0;
}

} // namespace quillstead::cli
