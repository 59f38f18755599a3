// The text format: what a person reads in a terminal.

#include "check_report.hpp"
#include "inventory.hpp"
#include "output_format.hpp"
#include "print.hpp"

#include <cstddef>
#include <string_view>

namespace quillstead::cli {
namespace {

// `items`: a vector of strings or a TextList.
template <typename Texts> std::string joined(const Texts& items) {
  if (items.empty()) {
    return "none";
  }
  std::string text;
  for (const std::string_view item : items) {
    text += (text.empty() ? "" : ", ");
    text += item;
  }
  return text;
}

// "  label:  value", the values of a block starting in one column.
void append_field(std::string& out, std::string_view label, std::string_view value) {
  constexpr std::size_t k_value_column = 17; // after "  superseded-by: "
  std::string line = "  " + std::string(label) + ":";
  line.resize(k_value_column, ' ');
  out += line + escape_controls(value) + "\n";
}

// The line begins with the file's path, which the repository chose.
std::string problem_line(const diagnostics::Diagnostic& diagnostic) {
  return escape_line_start(diagnostic.path + ":" + std::to_string(diagnostic.line) + ":" +
                           std::to_string(diagnostic.column) + ": " +
                           std::string(severity_word(diagnostic.severity)) + ": " +
                           diagnostic.message) +
         "\n";
}

} // namespace

// One block per standard, so that a change to a field is a change to one line.
std::string list_text(const std::vector<ListedStandard>& standards) {
  std::string out;
  for (const ListedStandard& standard : standards) {
    if (!out.empty()) {
      out += '\n';
    }
    out += escape_line_start(standard.id) + "\n";
    append_field(out, "source", standard.source);
    append_field(out, "must-read", standard.must_read ? "yes" : "no");
    append_field(out, "superseded-by", joined(standard.superseded_by));
    append_field(out, "keywords", joined(standard.selectors.keywords));
    append_field(out, "paths", joined(standard.selectors.paths));
  }
  return out;
}

std::string check_text(const diagnostics::CheckAllReport& report) {
  std::string out;
  for (const diagnostics::Diagnostic& diagnostic : report.diagnostics) {
    out += problem_line(diagnostic);
  }
  return out + check_summary_line(report) + "\n";
}

} // namespace quillstead::cli
