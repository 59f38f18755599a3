#pragma once

// Places in a standard or skill document. The YAML reader counts lines and
// columns within the front-matter text as it was cut out of the document
// (after the opening "---" line, trimmed of white space at both ends); a
// diagnostic names the line and column in the file instead.

#include "util/yaml_reader.hpp"

#include <cstddef>
#include <string_view>

namespace quillstead::diagnostics {

struct FilePosition {
  std::size_t line = 1;   // 1-based
  std::size_t column = 1; // 1-based, in characters
};

// The place in `document` of a mark within its front-matter text. Only
// meaningful for a document whose front matter opens on its first line.
FilePosition front_matter_position(std::string_view document, const yaml::Mark& mark);

// The place in `text` of the byte at `offset` (at most text.size()).
FilePosition position_of_offset(std::string_view text, std::size_t offset);

} // namespace quillstead::diagnostics
