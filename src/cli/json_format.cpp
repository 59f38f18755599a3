// The JSON format: one compact array on one line, for programs. Strings are
// escaped as a standard JSON writer escapes them, and UTF-8 is written raw.

#include "check_report.hpp"
#include "inventory.hpp"
#include "output_format.hpp"
#include "resolve.hpp"
#include "util/json_text.hpp"
#include "util/utf8.hpp"

#include <cstddef>

namespace quillstead::cli {
namespace {

// `items`: a vector of strings or a TextList.
template <typename Texts> void append_string_array(std::string& out, const Texts& items) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      out += ',';
    }
    json_text::append_json_string(out, items[i]);
  }
  out += ']';
}

void append_object(std::string& out, const ListedStandard& standard) {
  out += "{\"id\":";
  json_text::append_json_string(out, standard.id);
  out += ",\"source\":";
  json_text::append_json_string(out, standard.source);
  out += standard.must_read ? ",\"must-read\":true" : ",\"must-read\":false";
  out += ",\"superseded-by\":";
  append_string_array(out, standard.superseded_by);
  out += ",\"keywords\":";
  append_string_array(out, standard.selectors.keywords);
  out += ",\"paths\":";
  append_string_array(out, standard.selectors.paths);
  out += '}';
}

void append_object(std::string& out, const diagnostics::Diagnostic& diagnostic) {
  out += "{\"path\":";
  // A file name need not be UTF-8; JSON must be. U+FFFD marks each byte
  // that is not, so the rest of the name still finds the file.
  json_text::append_json_string(out, utf8::to_valid(diagnostic.path));
  out += ",\"line\":" + std::to_string(diagnostic.line) +
         ",\"column\":" + std::to_string(diagnostic.column) + ",\"severity\":\"" +
         std::string(severity_word(diagnostic.severity)) + "\",\"message\":";
  json_text::append_json_string(out, utf8::to_valid(diagnostic.message));
  out += '}';
}

// The object's members up to and including "relates-to", without the closing brace.
void append_members(std::string& out, const ResolvedStandard& standard) {
  out += "{\"id\":";
  json_text::append_json_string(out, standard.id);
  out += ",\"path\":";
  json_text::append_json_string(out, standard.path);
  out += ",\"rule\":";
  json_text::append_json_string(out, standard.rule);
  out += ",\"relates-to\":";
  append_string_array(out, standard.relates_to);
}

void append_object(std::string& out, const ResolvedStandard& standard) {
  append_members(out, standard);
  out += '}';
}

void append_object(std::string& out, const ExplainedStandard& explained) {
  append_members(out, explained.standard);
  out += ",\"reason\":";
  json_text::append_json_string(out, explained.reason);
  out += '}';
}

// The array and the output's newline.
template <typename Entry> std::string json_lines(const std::vector<Entry>& entries) {
  std::string out = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) {
      out += ',';
    }
    append_object(out, entries[i]);
  }
  return out + "]\n";
}

} // namespace

std::string list_json(const std::vector<ListedStandard>& standards) {
  return json_lines(standards);
}

std::string check_json(const diagnostics::CheckAllReport& report) {
  return json_lines(report.diagnostics);
}

std::string context_json(const std::vector<ResolvedStandard>& standards) {
  return json_lines(standards);
}

std::string explained_context_json(const std::vector<ExplainedStandard>& standards) {
  return json_lines(standards);
}

} // namespace quillstead::cli
