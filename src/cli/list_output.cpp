/*
 * Renders the standards that `list` prints, either as readable text or as one compact JSON array.
 * list_text builds one block per standard: the id line, then labelled lines written through
 * append_field, with lists joined by joined. list_json writes each field through
 * json_text::append_json_string and append_json_list. No standards give "" as text and "[]" as
 * JSON.
 */
#include "list_output.hpp"

#include "print.hpp"
#include "util/json_text.hpp"

#include <cstddef>
#include <string_view>

namespace quillstead::cli {
namespace {

// An empty list reads "none", so a field line is never blank; {"a","b"} gives "a, b".
std::string joined(const std::vector<std::string>& items) {
  if (items.empty()) {
    return "none";
  }
  std::string text;
  for (const std::string& item : items) {
    text += (text.empty() ? "" : ", ") + item;
  }
  return text;
}

// "  label:  value", the values of a block starting in one column.
void append_field(std::string& out, std::string_view label, std::string_view value) {
  // The padding fits labels of up to 14 characters: "superseded-by" (13) makes a 16-character
  // prefix, followed by one space. A longer label would be cut by resize.
  constexpr std::size_t k_value_column = 17; // after "  superseded-by: "
  std::string line = "  " + std::string(label) + ":";
  line.resize(k_value_column, ' ');
  out += line + escape_controls(value) + "\n";
}

// Empty input gives "[]". Commas go between items only, with no spaces.
void append_json_list(std::string& out, const std::vector<std::string>& items) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      out += ',';
    }
    json_text::append_json_string(out, items[i]);
  }
  out += ']';
}

} // namespace

std::string list_text(const std::vector<ListedStandard>& standards) {
  std::string out;
  for (const ListedStandard& standard : standards) {
    // The blank line goes before every block but the first, so the output neither begins nor ends
    // with an empty line.
    if (!out.empty()) {
      out += '\n';
    }
    // Only the id begins a line, so only it gets the leading-":" escape. The fields start
    // indented, and append_field escapes their controls.
    out += escape_line_start(standard.id) + "\n";
    append_field(out, "source", standard.source);
    append_field(out, "must-read", standard.must_read ? "yes" : "no");
    append_field(out, "superseded-by", joined(standard.superseded_by));
    append_field(out, "keywords", joined(standard.selectors.keywords));
    append_field(out, "paths", joined(standard.selectors.paths));
  }
  return out;
}

std::string list_json(const std::vector<ListedStandard>& standards) {
  std::string out = "[";
  for (std::size_t i = 0; i < standards.size(); ++i) {
    const ListedStandard& standard = standards[i];
    // The comma leads every object after the first, so the array has no trailing comma.
    out += i > 0 ? ",{\"id\":" : "{\"id\":";
    json_text::append_json_string(out, standard.id);
    out += ",\"source\":";
    json_text::append_json_string(out, standard.source);
    out += standard.must_read ? ",\"must-read\":true" : ",\"must-read\":false";
    out += ",\"superseded-by\":";
    append_json_list(out, standard.superseded_by);
    out += ",\"keywords\":";
    append_json_list(out, standard.selectors.keywords);
    out += ",\"paths\":";
    append_json_list(out, standard.selectors.paths);
    out += '}';
  }
  out += ']';
  return out;
}

} // namespace quillstead::cli
