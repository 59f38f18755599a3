#include "yaml_simple_reader.hpp"

// Every document and skill of a repository goes through the front-matter reader,
// and libyaml's event stream plus the tree built from it cost far more than the
// rest of loading a document. This reader takes the common shape directly. It
// says no to anything it is not sure of, and the full reader takes over:
//
// - only printable ASCII and line feeds (no tab, no carriage return, no byte
//   order mark), so offsets and columns count bytes;
// - each line at column 0 is "key:" or "key: value"; a key is a short word of
//   letters, digits, "_" and "-" starting with a letter or "_";
// - a value is a quoted scalar without escapes, a plain scalar, or a flow
//   sequence of such scalars closed on the same line;
// - an empty value followed by "- item" lines at one indentation is a block
//   sequence of such scalars; otherwise it is an empty plain scalar;
// - a plain scalar never starts with an indicator or a space and holds no ":",
//   "#" or double quote (nor ",", "[", "]", "{", "}" inside a flow sequence), so
//   it can neither start a comment, a nested mapping or a flow collection, nor
//   end early; blank lines, comments and continuation lines are declined.
//
// Marks follow libyaml: a scalar starts at its first character (a quote for a
// quoted one), a flow sequence at "[", a block sequence at its first "-", the
// mapping at the start of the text, and an empty value right after its ":".

#include <algorithm>
#include <utility>
#include <vector>

namespace quillstead::yaml {
namespace {

// libyaml refuses implicit keys of 1024 characters or more; stay far below.
constexpr std::size_t k_max_key_length = 64;
constexpr std::string_view k_indicators = "-?:,[]{}#&*!|>'\"%@` ";

struct Line {
  std::string_view text;
  std::size_t offset = 0; // of its first byte in the whole text
  std::size_t number = 1; // 1-based
};

bool is_printable_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == '\n' || (c >= 0x20 && c <= 0x7E); });
}

// A line feed ends a line, so a text that ends in one has no empty last line.
std::vector<Line> split_lines(std::string_view text) {
  std::vector<Line> lines;
  lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  std::size_t offset = 0;
  std::size_t number = 1;
  while (offset < text.size()) {
    const std::size_t end = std::min(text.find('\n', offset), text.size());
    lines.push_back(Line{text.substr(offset, end - offset), offset, number});
    offset = end + 1;
    ++number;
  }
  return lines;
}

Mark mark_at(const Line& line, std::size_t column) {
  return Mark{line.offset + column, line.number, column + 1};
}

Node scalar(Mark start, std::string_view value, ScalarStyle style) {
  Node node;
  node.start = start;
  node.value = std::string(value);
  node.style = style;
  return node;
}

Node collection(NodeKind kind, Mark start) {
  Node node;
  node.kind = kind;
  node.start = start;
  return node;
}

bool is_key_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

bool is_key(std::string_view text) {
  if (text.empty() || text.size() > k_max_key_length || (text[0] >= '0' && text[0] <= '9') ||
      text[0] == '-') {
    return false;
  }
  return std::all_of(text.begin(), text.end(), is_key_character);
}

std::size_t skip_spaces(std::string_view text, std::size_t at) {
  while (at < text.size() && text[at] == ' ') {
    ++at;
  }
  return at;
}

bool only_spaces_from(std::string_view text, std::size_t at) {
  return skip_spaces(text, at) == text.size();
}

// A scalar starting at `at`, and the index just past it.
using ScalarAt = std::pair<Node, std::size_t>;

std::optional<ScalarAt> read_quoted(const Line& line, std::size_t at) {
  const char quote = line.text[at];
  const std::size_t close = line.text.find(quote, at + 1);
  if (close == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view content = line.text.substr(at + 1, close - at - 1);
  if (quote == '"' && content.find('\\') != std::string_view::npos) {
    return std::nullopt;
  }
  const auto style = quote == '"' ? ScalarStyle::double_quoted : ScalarStyle::single_quoted;
  return ScalarAt{scalar(mark_at(line, at), content, style), close + 1};
}

bool ends_flow_item(char c) {
  return c == ',' || c == ']';
}

bool allowed_in_plain(char c, bool in_flow) {
  switch (c) {
  case ':':
  case '#':
  case '"':
    return false;
  case ',':
  case '[':
  case ']':
  case '{':
  case '}':
    return !in_flow;
  default:
    return true;
  }
}

// A plain scalar runs to the end of the line, or in a flow sequence to the next
// "," or "]"; trailing spaces are not part of it.
std::optional<ScalarAt> read_plain(const Line& line, std::size_t at, bool in_flow) {
  const std::string_view text = line.text;
  std::size_t end = at;
  for (; end < text.size() && !(in_flow && ends_flow_item(text[end])); ++end) {
    if (!allowed_in_plain(text[end], in_flow)) {
      return std::nullopt;
    }
  }
  while (end > at && text[end - 1] == ' ') {
    --end;
  }
  if (end == at || k_indicators.find(text[at]) != std::string_view::npos) {
    return std::nullopt;
  }
  return ScalarAt{scalar(mark_at(line, at), text.substr(at, end - at), ScalarStyle::plain), end};
}

std::optional<ScalarAt> read_scalar(const Line& line, std::size_t at, bool in_flow) {
  if (at < line.text.size() && (line.text[at] == '"' || line.text[at] == '\'')) {
    return read_quoted(line, at);
  }
  return read_plain(line, at, in_flow);
}

// A whole-line scalar, as a block value or a block sequence item.
std::optional<Node> read_block_scalar(const Line& line, std::size_t at) {
  auto read = read_scalar(line, at, false);
  if (!read || !only_spaces_from(line.text, read->second)) {
    return std::nullopt;
  }
  return std::move(read->first);
}

std::optional<Node> read_flow_sequence(const Line& line, std::size_t open) {
  Node sequence = collection(NodeKind::sequence, mark_at(line, open));
  const std::string_view text = line.text;
  // One item more than there are commas, or fewer when quotes hold some.
  sequence.items.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), ',')) + 1);
  std::size_t at = skip_spaces(text, open + 1);
  if (at < text.size() && text[at] == ']') {
    return only_spaces_from(text, at + 1) ? std::optional<Node>(std::move(sequence)) : std::nullopt;
  }
  for (;;) {
    auto item = read_scalar(line, at, true);
    if (!item) {
      return std::nullopt;
    }
    sequence.items.push_back(std::move(item->first));
    at = skip_spaces(text, item->second);
    if (at < text.size() && text[at] == ']') {
      return only_spaces_from(text, at + 1) ? std::optional<Node>(std::move(sequence))
                                            : std::nullopt;
    }
    if (at >= text.size() || text[at] != ',') {
      return std::nullopt;
    }
    at = skip_spaces(text, at + 1);
  }
}

std::size_t indentation(std::string_view text) {
  return skip_spaces(text, 0);
}

bool is_item_line(std::string_view text, std::size_t indent) {
  return indentation(text) == indent && text.size() > indent + 1 && text[indent] == '-' &&
         text[indent + 1] == ' ';
}

// The "- item" lines from `next` on; `next` moves past them.
std::optional<Node> read_block_sequence(const std::vector<Line>& lines, std::size_t& next) {
  const std::size_t indent = indentation(lines[next].text);
  Node sequence = collection(NodeKind::sequence, mark_at(lines[next], indent));
  std::size_t end = next;
  while (end < lines.size() && is_item_line(lines[end].text, indent)) {
    ++end;
  }
  sequence.items.reserve(end - next);
  while (next < end) {
    const Line& line = lines[next];
    auto item = read_block_scalar(line, skip_spaces(line.text, indent + 1));
    if (!item) {
      return std::nullopt;
    }
    sequence.items.push_back(std::move(*item));
    ++next;
  }
  return sequence;
}

// The value after "key:" on line `next - 1`, which may take the lines after it.
std::optional<Node> read_value(const std::vector<Line>& lines, std::size_t& next,
                               std::size_t after_colon) {
  const Line& line = lines[next - 1];
  if (after_colon == line.text.size()) {
    if (next < lines.size() && is_item_line(lines[next].text, indentation(lines[next].text))) {
      return read_block_sequence(lines, next);
    }
    return scalar(mark_at(line, after_colon), "", ScalarStyle::plain);
  }
  const std::size_t start = skip_spaces(line.text, after_colon);
  if (start == after_colon || start == line.text.size()) {
    return std::nullopt;
  }
  if (line.text[start] == '[') {
    return read_flow_sequence(line, start);
  }
  return read_block_scalar(line, start);
}

} // namespace

std::optional<Node> read_simple_mapping(std::string_view text) {
  if (text.empty() || !is_printable_ascii(text)) {
    return std::nullopt;
  }
  const std::vector<Line> lines = split_lines(text);
  Node mapping = collection(NodeKind::mapping, Mark{});
  mapping.entries.reserve(lines.size());
  std::size_t next = 0;
  while (next < lines.size()) {
    const Line& line = lines[next++];
    const std::size_t colon = line.text.find(':');
    if (colon == std::string_view::npos || !is_key(line.text.substr(0, colon))) {
      return std::nullopt;
    }
    Node key = scalar(mark_at(line, 0), line.text.substr(0, colon), ScalarStyle::plain);
    auto value = read_value(lines, next, colon + 1);
    if (!value) {
      return std::nullopt;
    }
    mapping.entries.emplace_back(std::move(key), std::move(*value));
  }
  return mapping;
}

} // namespace quillstead::yaml
