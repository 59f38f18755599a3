#include "document_position.hpp"

#include "standard.hpp"
#include "util/utf8.hpp"

#include <algorithm>

namespace quillstead::diagnostics {

FilePosition front_matter_position(std::string_view document, const yaml::Mark& mark) {
  const std::size_t opening_end = document.find('\n');
  if (opening_end == std::string_view::npos) {
    return FilePosition{};
  }
  // The front-matter text starts where the white space after the opening
  // line ends; lines map one to one, since only carriage returns at line
  // ends are dropped on the way.
  const std::string_view after_opening = document.substr(opening_end + 1);
  const std::size_t leading =
      trim_white_space_end(after_opening).size() - trim_white_space(after_opening).size();
  const FilePosition start = position_of_offset(after_opening, leading);
  FilePosition position;
  position.line = 1 + start.line + (mark.line - 1);
  position.column = mark.line == 1 ? start.column + (mark.column - 1) : mark.column;
  return position;
}

FilePosition position_of_offset(std::string_view text, std::size_t offset) {
  const std::string_view before = text.substr(0, std::min(offset, text.size()));
  const std::size_t line_start = before.rfind('\n');
  FilePosition position;
  position.line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::string_view line =
      line_start == std::string_view::npos ? before : before.substr(line_start + 1);
  position.column = 1 + utf8::count_characters(line);
  return position;
}

} // namespace quillstead::diagnostics
