#pragma once

// quillstead.yaml's text and the changes a command plans to it, each made where
// the node it changes stands, so that comments, blank lines, quoting, flow or
// block style and key order stay byte for byte. Each helper either plans its
// change or gives up, when the layout around the node is not one it can change
// cleanly; the caller then writes the whole tree again instead.

#include "util/yaml_reader.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillstead {

class ConfigText {
public:
  // Changes to `text`, which must outlive this; new lines take the line break
  // of its first line.
  explicit ConfigText(std::string_view text);

  // A string scalar gets a new value; its quotes, tag and anchor are kept when
  // its text ends with its old value as is.
  void set_string(const yaml::Node& scalar, std::string_view value);

  // The key's value is written as `text` in its place, or after the key's colon
  // when the value is empty.
  void set_value(const yaml::Node& key, const yaml::Node& value, std::string_view text);

  // The item leaves the sequence with its separator: its ", " in brackets, its
  // whole line (and that line's comment) in a block.
  void remove_item(const yaml::Node& sequence, std::size_t index);

  // "key: value" joins the end of the mapping: inside its braces, or on a line
  // of its own after its last entry, at the indentation of its first key.
  void add_entry(const yaml::Node& mapping, std::string_view key, std::string_view value);

  // "key: value" becomes the first entry of the parent key's empty value
  // ("key:" alone), on the line after it, two spaces further in.
  void add_entry_under(const yaml::Node& parent_key, const yaml::Node& parent_value,
                       std::string_view key, std::string_view value);

  // "key:" and, below it, "  entry_key: entry_value" are added at the end of the
  // root mapping, after the text's last line.
  void append_mapping(const yaml::Node& root, std::string_view key, std::string_view entry_key,
                      std::string_view entry_value);

  // The text with every planned change, or nothing when a helper gave up.
  std::optional<std::string> result() const;

private:
  struct Change {
    std::size_t begin;
    std::size_t end;
    std::string text;
  };

  // The change cannot be made in place.
  void give_up() { m_given_up = true; }
  void replace(std::size_t begin, std::size_t end, std::string text);
  void add_flow_entry(const yaml::Node& mapping, const std::string& entry);
  void remove_block_item(const yaml::Node& item);
  void insert_line_after(std::size_t line_end, const std::string& line);
  std::optional<std::size_t> line_end_after(std::size_t offset) const;
  std::optional<std::size_t> colon_after(const yaml::Node& key) const;
  std::optional<std::size_t> colon_line_end(const yaml::Node& key) const;
  std::size_t line_start_of(std::size_t offset) const;
  std::optional<std::string> indentation_of(std::size_t offset) const;
  bool is_separator(std::size_t begin, std::size_t end) const;
  bool has_exact_span(const yaml::Node& node) const;

  std::string_view m_text;
  std::string m_line_break;
  std::vector<Change> m_changes;
  bool m_given_up = false;
};

} // namespace quillstead
