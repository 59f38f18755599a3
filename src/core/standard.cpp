/*
 * Splits Markdown documents into a YAML front-matter value and a body, and reads the front matter
 * of standard documents into typed records. split_front_matter decides whether the first line
 * opens a block and hands the text to one of two splitters that give the same results; both pass
 * the block's trimmed text to read_block. The front_matter readers check YAML node kinds and build
 * FrontMatterError values whose marks point into the block, and front_matter_problem maps those
 * marks against the whole document. parse_standard chains the split, the record reader and
 * extract_section, and fails at the first step that does.
 */
#include "standard.hpp"

// The front-matter split works line by line on purpose rather than with a YAML
// stream reader: only a first line that is exactly the delimiter (trailing white
// space allowed) opens a block, only one block is ever read, and every later
// delimiter line is ordinary body text, such as a Markdown horizontal rule.

#include "util/yaml_simple_reader.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace quillstead {
namespace {

constexpr std::string_view k_delimiter = "---";

// The UTF-8 forms of the characters Unicode calls white space, beside ASCII's.
constexpr std::array<std::string_view, 19> k_wide_spaces = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
    "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
    "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
    "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};

bool is_ascii_space(char c) {
  // Covers the space and the ASCII controls from tab through carriage return, which include the
  // line feed.
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// The length of the white-space character that `text` starts with (or ends with), or 0.
std::size_t space_length(std::string_view text, bool at_end) {
  if (text.empty()) {
    return 0;
  }
  // at_end picks which edge is tested, so one table serves both trims; a multi-byte match returns
  // its byte count, for example 3 for a three-byte space, so the caller removes the whole
  // character.
  const char edge = at_end ? text.back() : text.front();
  if (is_ascii_space(edge)) {
    return 1;
  }
  // Wide spaces are made of bytes 0x80 and above only.
  if (static_cast<unsigned char>(edge) < 0x80) {
    return 0;
  }
  for (std::string_view space : k_wide_spaces) {
    if (at_end ? text.ends_with(space) : text.starts_with(space)) {
      return space.size();
    }
  }
  return 0;
}

std::string_view trim_white_space_start(std::string_view text) {
  // Repeats until no white space is left at the start; text of only white space becomes empty.
  while (std::size_t length = space_length(text, false)) {
    text.remove_prefix(length);
  }
  return text;
}

// Takes the next line off `rest`; a carriage return before the line feed goes with it.
std::string_view take_line(std::string_view& rest) {
  // A last line without a line feed takes the whole rest and leaves it empty, which ends the
  // caller's loop.
  const std::size_t newline = rest.find('\n');
  if (newline == std::string_view::npos) {
    return std::exchange(rest, std::string_view());
  }
  std::string_view line = rest.substr(0, newline);
  rest.remove_prefix(newline + 1);
  // Only one carriage return is removed, so a line "---\r\r" keeps one, and is_delimiter still
  // accepts it because carriage return counts as white space.
  if (line.ends_with('\r')) {
    line.remove_suffix(1);
  }
  return line;
}

bool is_delimiter(std::string_view line) {
  // Trailing white space is ignored but leading white space is not, so "  ---" is body text.
  return trim_white_space_end(line) == k_delimiter;
}

FrontMatterError deserialize_error(std::string detail,
                                   std::optional<yaml::Mark> mark = std::nullopt) {
  return FrontMatterError{FrontMatterError::Kind::deserialize_error, std::move(detail), mark};
}

// The value of a closed block's text; nothing for an empty or null one.
Result<std::optional<yaml::Node>, FrontMatterError> read_block(std::string_view text) {
  // An empty block, as when the closing delimiter directly follows the opening one, gives no front
  // matter rather than an error.
  if (text.empty()) {
    return std::optional<yaml::Node>();
  }
  // The simple mapping reader is tried first; only when it gives nothing is the full YAML reader
  // used, and only that reader's errors are reported.
  if (auto simple = yaml::read_simple_mapping(text)) {
    return std::optional<yaml::Node>(std::move(*simple));
  }
  auto documents = yaml::read_documents(text, true);
  if (!documents) {
    const yaml::SyntaxError& error = documents.error();
    // The message carries the byte offset, line and column of the syntax error, and the mark is
    // kept so front_matter_problem can place it in the file.
    return fail(deserialize_error(error.problem + " at byte " + std::to_string(error.mark.offset) +
                                      " line " + std::to_string(error.mark.line) + " column " +
                                      std::to_string(error.mark.column),
                                  error.mark));
  }
  // No document and a null first document are both treated as no front matter; only the first
  // document is ever used.
  if (documents->empty()) {
    return std::optional<yaml::Node>();
  }
  yaml::Node& value = documents->front();
  if (value.kind == yaml::NodeKind::scalar && yaml::scalar_type(value) == yaml::ScalarType::null) {
    return std::optional<yaml::Node>();
  }
  return std::optional<yaml::Node>(std::move(value));
}

// The body: the lines after the block (all lines, when there is none) joined by
// line feeds, without the empty lines it starts with.
std::string body_of(std::string_view lines) {
  // Drops one trailing line feed, then the leading ones: "\n\nText\n" becomes "Text".
  if (lines.ends_with('\n')) {
    lines.remove_suffix(1);
  }
  // find_first_not_of gives npos for text of only line feeds; min clamps it to the size, so the
  // body is empty instead of substr throwing.
  return std::string(lines.substr(std::min(lines.find_first_not_of('\n'), lines.size())));
}

// Without carriage returns the lines joined by line feeds are slices of the text
// itself, so nothing is collected line by line.
Result<FrontMatterSplit, FrontMatterError> split_slices(std::string_view text, std::size_t start,
                                                        bool in_block) {
  FrontMatterSplit split;
  if (!in_block) {
    split.body = body_of(text);
    return split;
  }
  // Scans from just after the opening delimiter; line_end is the line feed or, on the last line,
  // the end of the text.
  for (std::size_t line_start = start; line_start < text.size();) {
    const std::size_t line_end = std::min(text.find('\n', line_start), text.size());
    // The first delimiter line closes the block: the block is everything between the two
    // delimiters, trimmed, and the body starts on the line after the closing one.
    if (is_delimiter(text.substr(line_start, line_end - line_start))) {
      auto value = read_block(trim_white_space(text.substr(start, line_start - start)));
      if (!value) {
        return fail(std::move(value.error()));
      }
      split.front_matter = std::move(*value);
      // min keeps the start inside the text when the closing delimiter is the last line with no
      // line feed after it.
      split.body = body_of(text.substr(std::min(line_end + 1, text.size())));
      return split;
    }
    line_start = line_end + 1;
  }
  // An unclosed block is not front matter: the lines after the opening delimiter become the body
  // and front_matter stays absent.
  split.body = body_of(text.substr(start));
  return split;
}

// The general case: each line loses the carriage return before its line feed.
Result<FrontMatterSplit, FrontMatterError> split_line_by_line(std::string_view text,
                                                              std::size_t start, bool in_block) {
  FrontMatterSplit split;
  std::string_view rest = text.substr(start);
  // A line feed goes before each line, so the block text starts with one that trimming removes,
  // and the body's leading line feeds are stripped at the end.
  std::string collected;
  while (!rest.empty()) {
    const std::string_view line = take_line(rest);
    if (in_block && is_delimiter(line)) {
      auto value = read_block(trim_white_space(collected));
      if (!value) {
        return fail(std::move(value.error()));
      }
      split.front_matter = std::move(*value);
      // Clearing leaves collected with only body lines; with in_block false, any later delimiter
      // line is kept as text.
      collected.clear();
      in_block = false;
      continue;
    }
    collected += '\n';
    collected += line;
  }
  split.body = collected.substr(std::min(collected.find_first_not_of('\n'), collected.size()));
  return split;
}

// Indexes into k_standard_keys, whose order must match; read_standard_field's default branch
// relies on relates_to being last.
enum StandardKey : std::size_t {
  key_id,
  key_title,
  key_keywords,
  key_paths,
  key_must_read,
  key_supersedes,
  key_relates_to
};
constexpr std::array<std::string_view, 7> k_standard_keys = {
    "id", "title", "keywords", "paths", "must-read", "supersedes", "relates-to"};

Result<void, FrontMatterError> read_standard_field(standard::Frontmatter& record, std::size_t key,
                                                   const yaml::Node& value) {
  switch (key) {
  case key_id:
    return assign(record.id, front_matter::read_string(value));
  case key_title:
    return assign(record.title, front_matter::read_string(value));
  case key_keywords:
    return assign(record.selectors.keywords, front_matter::read_string_list(value));
  case key_paths:
    return assign(record.selectors.paths, front_matter::read_string_list(value));
  case key_must_read:
    return assign(record.must_read, front_matter::read_boolean(value));
  case key_supersedes:
    return assign(record.supersedes, front_matter::read_string_list(value));
  default:
    return assign(record.relates_to, front_matter::read_string_list(value));
  }
}

// The document's error for a front-matter problem, at its place in the file.
StandardError front_matter_problem(std::string_view document, const FrontMatterError& error) {
  // A missing field has no mark, so its error gets no place.
  StandardError problem{error.display()};
  if (error.mark) {
    problem.place = diagnostics::front_matter_position(document, *error.mark);
  }
  return problem;
}

} // namespace

std::string FrontMatterError::display() const {
  // For example, a type error with detail "string" displays as "Type error, expected: string".
  return (kind == Kind::type_error ? "Type error, expected: " : "Deserialize error: ") + detail;
}

std::string_view trim_white_space_end(std::string_view text) {
  while (std::size_t length = space_length(text, true)) {
    text.remove_suffix(length);
  }
  return text;
}

std::string_view trim_white_space(std::string_view text) {
  return trim_white_space_end(trim_white_space_start(text));
}

Result<FrontMatterSplit, FrontMatterError> split_front_matter(std::string_view text) {
  // Text of at most three bytes cannot hold the delimiter and a line feed, so it gives the default
  // split with no front matter.
  if (text.size() <= k_delimiter.size()) {
    return FrontMatterSplit{};
  }
  const std::size_t first_newline = text.find('\n');
  // Only the first line can open a block, and only when a line feed follows it.
  const bool opens_block =
      first_newline != std::string_view::npos && is_delimiter(text.substr(0, first_newline));
  // A carriage return anywhere sends the text to the copying splitter, which strips it from each
  // line; otherwise the body and block are cut as slices of the text.
  if (text.find('\r') != std::string_view::npos) {
    return split_line_by_line(text, opens_block ? first_newline + 1 : 0, opens_block);
  }
  return split_slices(text, opens_block ? first_newline + 1 : 0, opens_block);
}

std::optional<std::string> extract_section(std::string_view body, std::string_view heading) {
  // The marker is matched anywhere in the body, and only its first occurrence counts.
  const std::string marker = "## " + std::string(heading);
  const std::size_t found = body.find(marker);
  if (found == std::string_view::npos) {
    return std::nullopt;
  }
  const std::size_t start = found + marker.size();
  // With no later heading, end is npos and substr takes the rest of the body; "## Rule\nUse X.\n##
  // Why\nY" gives "Use X.".
  const std::size_t end = body.find("\n## ", start);
  const std::string_view section = trim_white_space(body.substr(start, end - start));
  // A section of only white space counts as absent, so an empty Rule section fails parse_standard
  // like a missing one.
  if (section.empty()) {
    return std::nullopt;
  }
  return std::string(section);
}

namespace front_matter {

std::vector<std::pair<std::size_t, const yaml::Node*>>
named_values(const yaml::Node& mapping, std::span<const std::string_view> names) {
  std::vector<std::pair<std::size_t, const yaml::Node*>> found;
  for (const auto& [key, value] : mapping.entries) {
    const auto name = std::find(names.begin(), names.end(), key.value);
    // Keys that are not scalars or not among names are skipped.
    if (key.kind != yaml::NodeKind::scalar || name == names.end()) {
      continue;
    }
    const auto index = static_cast<std::size_t>(name - names.begin());
    const auto seen = std::find_if(found.begin(), found.end(),
                                   [&](const auto& entry) { return entry.first == index; });
    // A repeated key replaces the value pointer but keeps the position where the key first
    // appeared; the pointers point into mapping, which must outlive the result.
    if (seen != found.end()) {
      seen->second = &value;
    } else {
      found.emplace_back(index, &value);
    }
  }
  return found;
}

Result<std::string, FrontMatterError> read_string(const yaml::Node& value) {
  // A scalar that scalar_type classifies as anything but a string, such as a null or a boolean,
  // fails with the error placed at that value.
  if (value.kind != yaml::NodeKind::scalar ||
      yaml::scalar_type(value) != yaml::ScalarType::string) {
    return fail(type_error("string", value));
  }
  return value.value;
}

Result<std::vector<std::string>, FrontMatterError> read_string_list(const yaml::Node& value) {
  if (value.kind != yaml::NodeKind::sequence) {
    return fail(type_error("array", value));
  }
  std::vector<std::string> list;
  list.reserve(value.items.size());
  // The first item that is not a string ends the read with its own error, placed at that item
  // rather than at the sequence.
  for (const yaml::Node& item : value.items) {
    auto text = read_string(item);
    if (!text) {
      return fail(std::move(text.error()));
    }
    list.push_back(std::move(*text));
  }
  return list;
}

Result<bool, FrontMatterError> read_boolean(const yaml::Node& value) {
  if (value.kind != yaml::NodeKind::scalar ||
      yaml::scalar_type(value) != yaml::ScalarType::boolean) {
    return fail(type_error("boolean", value));
  }
  // scalar_type has already classified the value as boolean, so its first letter decides: t or T
  // is true, anything else false.
  return value.value.front() == 't' || value.value.front() == 'T';
}

FrontMatterError type_error(std::string_view expected, const yaml::Node& found) {
  return FrontMatterError{FrontMatterError::Kind::type_error, std::string(expected), found.start};
}

FrontMatterError missing_field(std::string_view name) {
  // Displays, for example, as "Deserialize error: missing field `id`".
  return deserialize_error("missing field `" + std::string(name) + "`");
}

} // namespace front_matter

namespace standard {

std::span<const std::string_view> frontmatter_keys() {
  return k_standard_keys;
}

Result<Frontmatter, FrontMatterError> read_frontmatter(const yaml::Node& value) {
  Frontmatter record;
  // id and title are required; since read_fields reads the present fields first, a wrong value is
  // reported before a missing key.
  auto read = front_matter::read_fields(value, k_standard_keys, {key_id, key_title},
                                        [&](std::size_t key, const yaml::Node& field) {
                                          return read_standard_field(record, key, field);
                                        });
  if (!read) {
    return fail(std::move(read.error()));
  }
  return record;
}

} // namespace standard

Result<Standard, StandardError> parse_standard(std::string_view text, std::filesystem::path path) {
  auto split = split_front_matter(text);
  if (!split) {
    // Split and record failures keep their place in the file, while a missing block or Rule
    // section has none.
    return fail(front_matter_problem(text, split.error()));
  }
  if (!split->front_matter) {
    return fail(StandardError{std::string(k_no_front_matter_message)});
  }
  auto front = standard::read_frontmatter(*split->front_matter);
  if (!front) {
    return fail(front_matter_problem(text, front.error()));
  }
  auto rule = extract_section(split->body, "Rule");
  if (!rule) {
    return fail(StandardError{"standard requires a Rule section"});
  }
  Standard result;
  result.id = std::move(front->id);
  result.title = std::move(front->title);
  result.selectors = std::move(front->selectors);
  result.must_read = front->must_read;
  result.supersedes = std::move(front->supersedes);
  result.relates_to = std::move(front->relates_to);
  result.rule = std::move(*rule);
  // Why and How to apply are optional and stay empty when absent or blank, unlike Rule.
  result.why = extract_section(split->body, "Why");
  result.how_to_apply = extract_section(split->body, "How to apply");
  result.path = std::move(path);
  return result;
}

} // namespace quillstead
