/*
 * Plans edits to quillstead.yaml as byte ranges of its original text rather than rewriting it.
 * Each public helper finds the node's span from its reader marks, checks the layout around it, and
 * then either records a Change through replace or sets m_given_up. Changes are only collected;
 * nothing touches the text until result(), which sorts them by start offset and splices them into
 * a copy. Any give-up, or any two changes that overlap, makes result() return nothing for the
 * whole batch. The private queries only read m_text.
 */
#include "config_text.hpp"

#include <algorithm>

namespace quillstead {
namespace {

// When the text begins with this mark, line_start_of treats the first line as starting after it,
// so the mark is never counted as indentation.
constexpr std::string_view k_byte_order_mark = "\xEF\xBB\xBF";

bool is_blank(char byte) {
  return byte == ' ' || byte == '\t';
}

// Between flow entries a line break counts as space, so the comma-and-space checks accept entries
// on separate lines.
bool is_space(char byte) {
  return is_blank(byte) || byte == '\r' || byte == '\n';
}

// set_string steps back over the closing quote of a quoted scalar, so that it matches the old
// value inside the quotes.
bool is_quoted(const yaml::Node& scalar) {
  return scalar.style == yaml::ScalarStyle::single_quoted ||
         scalar.style == yaml::ScalarStyle::double_quoted;
}

// An empty value ("key:" with nothing after it) has no text of its own: the
// reader places it at the next token, which may be lines further on.
bool is_empty_value(const yaml::Node& node) {
  // The zero width is what marks it out; a plain scalar with any text spans at least one byte.
  return node.kind == yaml::NodeKind::scalar && node.style == yaml::ScalarStyle::plain &&
         node.start.offset == node.end.offset;
}

// Neither part is quoted or escaped here, so callers must pass text that is already valid YAML.
std::string entry_text(std::string_view key, std::string_view value) {
  return std::string(key) + ": " + std::string(value);
}

} // namespace

// Only the first '\n' is examined. "a: 1\r\nb: 2" gives "\r\n"; text with no '\n', or one at
// offset 0, keeps "\n". The newline > 0 test keeps the lookback inside the text.
ConfigText::ConfigText(std::string_view text) : m_text(text), m_line_break("\n") {
  const std::size_t newline = text.find('\n');
  if (newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r') {
    m_line_break = "\r\n";
  }
}

void ConfigText::set_string(const yaml::Node& scalar, std::string_view value) {
  // Block scalars, empty values and non-scalars have no span that can be overwritten byte for
  // byte.
  if (scalar.kind != yaml::NodeKind::scalar || !has_exact_span(scalar)) {
    give_up();
    return;
  }
  // For 'abc' at offsets 10..15, end is 14, just inside the closing quote; an unquoted scalar
  // keeps its own end.
  const std::size_t end = scalar.end.offset - (is_quoted(scalar) ? 1 : 0);
  const std::string_view old_value = scalar.value;
  // The min clamps begin at 0 when the old value is longer than end. In the example, begin is 11
  // and text[11..14] is "abc", so only the inner text changes and the quotes stay.
  const std::size_t begin = end - std::min(old_value.size(), end);
  if (begin >= scalar.start.offset && m_text.substr(begin, end - begin) == old_value) {
    replace(begin, end, std::string(value));
  } else {
    // When the source differs from the value, as with escapes, the whole span from start to end
    // gets the bare new value.
    replace(scalar.start.offset, scalar.end.offset, std::string(value));
  }
}

void ConfigText::set_value(const yaml::Node& key, const yaml::Node& value, std::string_view text) {
  if (has_exact_span(value)) {
    replace(value.start.offset, value.end.offset, std::string(text));
    return;
  }
  // Without an exact span, only an empty plain value directly after a colon can still be filled
  // in: "adapters:" becomes "adapters: text".
  const auto colon = colon_after(key);
  if (!colon || !is_empty_value(value)) {
    give_up();
    return;
  }
  replace(*colon + 1, *colon + 1, " " + std::string(text));
}

void ConfigText::remove_item(const yaml::Node& sequence, std::size_t index) {
  // at() throws std::out_of_range for an index past the end.
  const yaml::Node& item = sequence.items.at(index);
  if (!has_exact_span(item)) {
    give_up();
  } else if (sequence.flow && index > 0) {
    const yaml::Node& before = sequence.items[index - 1];
    if (has_exact_span(before) && is_separator(before.end.offset, item.start.offset)) {
      replace(before.end.offset, item.end.offset, "");
    } else {
      give_up();
    }
  } else if (sequence.flow && index + 1 < sequence.items.size()) {
    const yaml::Node& after = sequence.items[index + 1];
    if (has_exact_span(after) && is_separator(item.end.offset, after.start.offset)) {
      replace(item.start.offset, after.start.offset, "");
    } else {
      give_up();
    }
  } else if (sequence.flow) {
    // The only item in brackets: "[a]" becomes "[]".
    replace(item.start.offset, item.end.offset, "");
  } else {
    remove_block_item(item);
  }
}

void ConfigText::add_entry(const yaml::Node& mapping, std::string_view key,
                           std::string_view value) {
  if (mapping.flow) {
    add_flow_entry(mapping, entry_text(key, value));
    return;
  }
  if (mapping.entries.empty()) {
    give_up();
    return;
  }
  // The new entry takes the first key's indentation, and only spaces may stand before that key. A
  // mapping that begins after a "- " dash therefore gives up.
  const auto indentation = indentation_of(mapping.entries.front().first.start.offset);
  const auto& [last_key, last_value] = mapping.entries.back();
  // The new line goes after the line holding the last value. A last value that is a block scalar
  // or a nested block collection has no such line, so the helper gives up.
  const auto line_end = has_exact_span(last_value)   ? line_end_after(last_value.end.offset)
                        : is_empty_value(last_value) ? colon_line_end(last_key)
                                                     : std::nullopt;
  if (!indentation || !line_end) {
    give_up();
    return;
  }
  insert_line_after(*line_end, *indentation + entry_text(key, value));
}

void ConfigText::add_entry_under(const yaml::Node& parent_key, const yaml::Node& parent_value,
                                 std::string_view key, std::string_view value) {
  const auto indentation = indentation_of(parent_key.start.offset);
  const auto line_end = colon_line_end(parent_key);
  // Only "key:" with nothing after it (no tag, no value) gets a nested entry. Under "adapters:" at
  // indentation 0, the new line is "  key: value".
  if (!is_empty_value(parent_value) || !parent_value.tag.empty() || !indentation || !line_end) {
    give_up();
    return;
  }
  insert_line_after(*line_end, *indentation + "  " + entry_text(key, value));
}

void ConfigText::append_mapping(const yaml::Node& root, std::string_view key,
                                std::string_view entry_key, std::string_view entry_value) {
  // A flow root has no lines to append to, and an empty root has no key to copy indentation from.
  const auto indentation = root.flow || root.entries.empty()
                               ? std::nullopt
                               : indentation_of(root.entries.front().first.start.offset);
  if (!indentation) {
    give_up();
    return;
  }
  // A last line without a line break gets one first, so the new key starts its own line. With no
  // indentation and "\n", the text "key:\n  entry_key: entry_value\n" is appended.
  const bool ends_line = m_text.empty() || m_text.back() == '\n';
  replace(m_text.size(), m_text.size(),
          (ends_line ? "" : m_line_break) + *indentation + std::string(key) + ":" + m_line_break +
              *indentation + "  " + entry_text(entry_key, entry_value) + m_line_break);
}

std::optional<std::string> ConfigText::result() const {
  if (m_given_up) {
    return std::nullopt;
  }
  std::vector<Change> changes = m_changes;
  // The sort is stable, so two insertions at the same offset come out in the order they were
  // planned.
  std::stable_sort(changes.begin(), changes.end(),
                   [](const Change& a, const Change& b) { return a.begin < b.begin; });
  std::string text;
  std::size_t copied = 0;
  for (const Change& change : changes) {
    // Overlapping changes cannot both apply. [5,8) followed by [7,9) fails, because 7 lies before
    // the 8 already copied.
    if (change.begin < copied) {
      return std::nullopt;
    }
    text.append(m_text.substr(copied, change.begin - copied));
    text.append(change.text);
    copied = change.end;
  }
  text.append(m_text.substr(copied));
  return text;
}

void ConfigText::replace(std::size_t begin, std::size_t end, std::string text) {
  // A reversed range or one past the end is never recorded; it gives up the whole batch.
  if (begin > end || end > m_text.size()) {
    give_up();
    return;
  }
  m_changes.push_back(Change{begin, end, std::move(text)});
}

// A flow mapping's last character is its closing brace; the entry goes before
// it, after the last entry and a comma of its own unless one is there.
void ConfigText::add_flow_entry(const yaml::Node& mapping, const std::string& entry) {
  if (!has_exact_span(mapping) || m_text[mapping.end.offset - 1] != '}') {
    give_up();
    return;
  }
  const std::size_t close = mapping.end.offset - 1;
  // "{}" becomes "{key: value}".
  if (mapping.entries.empty()) {
    replace(close, close, entry);
    return;
  }
  std::size_t at = close;
  // Steps back over spaces and line breaks before the brace, to just past the last entry or a
  // trailing comma.
  while (at > mapping.start.offset && is_space(m_text[at - 1])) {
    --at;
  }
  if (at == mapping.start.offset) {
    give_up();
    return;
  }
  // "{a: 1}" becomes "{a: 1, key: value}"; after a trailing comma only a space is added.
  replace(at, at, (m_text[at - 1] == ',' ? " " : ", ") + entry);
}

// A block item is removed with its line, when the line holds only the item
// after its dash, and perhaps a comment.
void ConfigText::remove_block_item(const yaml::Node& item) {
  const std::size_t line_start = line_start_of(item.start.offset);
  if (line_start > item.start.offset) {
    give_up();
    return;
  }
  const std::string_view before = m_text.substr(line_start, item.start.offset - line_start);
  // The line must be spaces, a dash and at least one blank before the item. "  - b" qualifies, but
  // "- - b" and "key: - b" do not.
  const std::size_t dash = before.find_first_not_of(' ');
  const bool only_dash =
      dash != std::string_view::npos && before[dash] == '-' && before.size() > dash + 1 &&
      std::all_of(before.begin() + static_cast<std::ptrdiff_t>(dash) + 1, before.end(), is_blank);
  const auto line_end = line_end_after(item.end.offset);
  // Only scalar items are removed this way, so nested block collections under a dash are never cut
  // in half.
  if (item.kind != yaml::NodeKind::scalar || !only_dash || !line_end) {
    give_up();
    return;
  }
  // Removes the whole line with its line break and any trailing comment: "  - b  # old\n"
  // disappears entirely.
  replace(line_start, *line_end, "");
}

void ConfigText::insert_line_after(std::size_t line_end, const std::string& line) {
  // At a last line with no line break, the break goes first: "a: 1" becomes "a: 1\nkey: v\n".
  const bool at_unended_last_line =
      line_end == m_text.size() && (m_text.empty() || m_text.back() != '\n');
  replace(line_end, line_end,
          at_unended_last_line ? m_line_break + line + m_line_break : line + m_line_break);
}

// Just past the line break of the line that `offset` is on, when only blanks
// and perhaps a comment follow `offset` there; the text's end on its last line.
std::optional<std::size_t> ConfigText::line_end_after(std::size_t offset) const {
  while (offset < m_text.size() && is_blank(m_text[offset])) {
    ++offset;
  }
  if (offset < m_text.size() && m_text[offset] == '#') {
    // The comment runs to the next '\n'; min turns npos into the text's end.
    offset = std::min(m_text.find('\n', offset), m_text.size());
    return offset == m_text.size() ? offset : offset + 1;
  }
  if (offset == m_text.size()) {
    return offset;
  }
  if (m_text.substr(offset).starts_with("\r\n")) {
    return offset + 2;
  }
  // Any other character means the node does not end its line, as in "a: 1, b", so nothing is
  // returned.
  return m_text[offset] == '\n' ? std::optional(offset + 1) : std::nullopt;
}

// Where the colon after a key is, when only blanks come between.
std::optional<std::size_t> ConfigText::colon_after(const yaml::Node& key) const {
  if (key.kind != yaml::NodeKind::scalar || !has_exact_span(key)) {
    return std::nullopt;
  }
  std::size_t offset = key.end.offset;
  while (offset < m_text.size() && is_blank(m_text[offset])) {
    ++offset;
  }
  return offset < m_text.size() && m_text[offset] == ':' ? std::optional(offset) : std::nullopt;
}

// The end of the line of a key whose value is empty.
std::optional<std::size_t> ConfigText::colon_line_end(const yaml::Node& key) const {
  const auto colon = colon_after(key);
  // Nothing but blanks and a comment may follow the colon: "key: # note" works, while "key: &a"
  // returns nothing.
  return colon ? line_end_after(*colon + 1) : std::nullopt;
}

std::size_t ConfigText::line_start_of(std::size_t offset) const {
  // The search starts before `offset`, so a '\n' at `offset` belongs to the next line. At offset
  // 0, the newline < offset test rejects a match at 0.
  const std::size_t newline = m_text.rfind('\n', offset == 0 ? 0 : offset - 1);
  if (newline != std::string_view::npos && newline < offset) {
    return newline + 1;
  }
  // On the first line this can exceed `offset` when `offset` lies inside the mark, which is why
  // callers compare it with `offset`.
  return m_text.starts_with(k_byte_order_mark) ? k_byte_order_mark.size() : 0;
}

// The spaces before `offset` on its line, when nothing else is there.
std::optional<std::string> ConfigText::indentation_of(std::size_t offset) const {
  const std::size_t line_start = line_start_of(offset);
  if (line_start > offset) {
    return std::nullopt;
  }
  const std::string_view before = m_text.substr(line_start, offset - line_start);
  // Tabs or any other character rule the position out; "- key" yields nothing.
  if (before.find_first_not_of(' ') != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(before);
}

// Only blanks, line breaks and one comma lie between the two offsets.
bool ConfigText::is_separator(std::size_t begin, std::size_t end) const {
  if (begin > end) {
    return false;
  }
  const std::string_view between = m_text.substr(begin, end - begin);
  // ", " and ",\n  " pass, while " ", ",," and a comment between the items fail.
  return std::count(between.begin(), between.end(), ',') == 1 &&
         std::all_of(between.begin(), between.end(),
                     [](char byte) { return byte == ',' || is_space(byte); });
}

// The node's marks enclose exactly its own text: a scalar that is not a block
// scalar nor an empty value, or a collection in brackets.
bool ConfigText::has_exact_span(const yaml::Node& node) const {
  // Zero-width nodes, meaning empty values, and marks past the text's end are refused.
  if (node.start.offset >= node.end.offset || node.end.offset > m_text.size()) {
    return false;
  }
  if (node.kind != yaml::NodeKind::scalar) {
    return node.flow;
  }
  return node.style != yaml::ScalarStyle::literal && node.style != yaml::ScalarStyle::folded;
}

} // namespace quillstead
