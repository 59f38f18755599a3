#include "document_warnings.hpp"

#include "document_parts.hpp"
#include "document_position.hpp"
#include "selectors.hpp"
#include "standard.hpp"
#include "util/glob.hpp"
#include "warning_text.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

namespace quillstead::diagnostics {
namespace {

constexpr std::string_view k_rule_heading = "## Rule";

// A document and its parts, for placing each warning in the file.
struct Place {
  const ScannedDocument& document;
  const DocumentParts& parts;

  Diagnostic at(FilePosition position, std::string message) const {
    return Diagnostic{document.path, position.line, position.column, Severity::warning,
                      std::move(message)};
  }

  Diagnostic at_node(const yaml::Node& node, std::string message) const {
    return at(front_matter_position(document.text, node.start), std::move(message));
  }

  // At the item of a front-matter list; at the file's start when the list
  // cannot be found.
  Diagnostic at_item(std::string_view key, std::size_t index, std::string message) const {
    const yaml::Node* list = parts.front_matter ? value_of(*parts.front_matter, key) : nullptr;
    if (list == nullptr || list->kind != yaml::NodeKind::sequence || index >= list->items.size()) {
      return at(FilePosition{}, std::move(message));
    }
    return at_node(list->items[index], std::move(message));
  }
};

void add_unknown_keys(const Place& place, std::vector<Diagnostic>& warnings) {
  const auto known = standard::frontmatter_keys();
  for (const auto& [key, value] : place.parts.front_matter->entries) {
    if (key.kind != yaml::NodeKind::scalar ||
        std::find(known.begin(), known.end(), key.value) != known.end()) {
      continue;
    }
    warnings.push_back(place.at_node(
        key, with_suggestion("unknown front-matter key " + in_backticks(key.value) + " is ignored",
                             key.value, known)));
  }
}

// The first and the last character of a text that is not empty.
std::string_view first_character(std::string_view text) {
  std::size_t end = 1;
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u) {
    ++end;
  }
  return text.substr(0, end);
}

std::string_view last_character(std::string_view text) {
  std::size_t start = text.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0u) == 0x80u) {
    --start;
  }
  return text.substr(start);
}

// Why a keyword cannot match as a word on its own, or nothing when it can.
// The search puts a word boundary at each end, so a non-word character there
// needs a word character right beside it: `c++` matches in `c++x` only.
std::optional<std::string> keyword_problem(std::string_view keyword) {
  if (keyword.empty()) {
    return "an empty keyword matches every prompt with a word in it; remove it";
  }
  const KeywordEnds ends = keyword_ends(keyword);
  const std::string start =
      "keyword " + in_backticks(keyword) + " starts with " + in_backticks(first_character(keyword));
  const std::string end = " ends with " + in_backticks(last_character(keyword));
  const std::string never = ", never on its own";
  if (!ends.word_at_start && !ends.word_at_end) {
    return start + " and" + end + ", so it matches only between letters, digits or `_`" + never;
  }
  if (!ends.word_at_start) {
    return start + ", so it matches only right after a letter, digit or `_`" + never;
  }
  if (!ends.word_at_end) {
    return "keyword " + in_backticks(keyword) + end +
           ", so it matches only right before a letter, digit or `_`" + never;
  }
  return std::nullopt;
}

void add_keywords(const Place& place, const Standard& standard, std::vector<Diagnostic>& warnings) {
  for (std::size_t i = 0; i < standard.selectors.keywords.size(); ++i) {
    if (auto problem = keyword_problem(standard.selectors.keywords[i])) {
      warnings.push_back(place.at_item("keywords", i, std::move(*problem)));
    }
  }
}

// A glob that does not compile never matches a path (the selector skips it).
void add_paths(const Place& place, const Standard& standard, std::vector<Diagnostic>& warnings) {
  for (std::size_t i = 0; i < standard.selectors.paths.size(); ++i) {
    const std::string_view path = standard.selectors.paths[i];
    if (auto compiled = glob::Pattern::compile(path); !compiled) {
      warnings.push_back(place.at_item("paths", i,
                                       "path glob " + in_backticks(path) +
                                           " never matches: " + compiled.error().message));
    }
  }
}

bool is_blank(std::string_view text) {
  return text.find_first_not_of(" \t\r") == std::string_view::npos;
}

// The Rule section is read from the first "## Rule" anywhere in the body, so
// "### Rule", "## Rules" or a sentence mentioning "## Rule" serve as its
// heading too; the agent then gets the wrong text, such as "s" and the rule.
void add_rule_marker(const Place& place, std::vector<Diagnostic>& warnings) {
  const std::string_view text = place.document.text;
  const std::size_t marker = *place.parts.rule_marker;
  const std::size_t line_start = text.rfind('\n', marker) + 1; // npos + 1 is 0
  const std::size_t line_end = std::min(text.find('\n', marker), text.size());
  const std::string_view before = text.substr(line_start, marker - line_start);
  const std::string_view after =
      text.substr(marker + k_rule_heading.size(), line_end - marker - k_rule_heading.size());
  if (is_blank(before) && is_blank(after)) {
    return;
  }
  const FilePosition position = position_of_offset(text, marker);
  if (before.find_first_not_of(" \t#") == std::string_view::npos) {
    const std::string_view heading = text.substr(line_start, line_end - line_start);
    warnings.push_back(place.at(position, "the Rule section is read from the heading " +
                                              in_backticks(trim_white_space(heading)) +
                                              "; did you mean `## Rule`?"));
    return;
  }
  warnings.push_back(place.at(position, "the Rule section is read from `## Rule` inside a line "
                                        "of text; put the heading `## Rule` on a line of its own"));
}

} // namespace

std::vector<Diagnostic> document_warnings(const ScannedDocument& document) {
  std::vector<Diagnostic> warnings;
  const DocumentParts parts = read_document_parts(document.text);
  const Place place{document, parts};
  if (parts.front_matter) {
    add_unknown_keys(place, warnings);
  }
  if (!document.standard) {
    return warnings;
  }
  add_keywords(place, *document.standard, warnings);
  add_paths(place, *document.standard, warnings);
  if (parts.rule_marker) {
    add_rule_marker(place, warnings);
  }
  return warnings;
}

} // namespace quillstead::diagnostics
