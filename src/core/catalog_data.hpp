#pragma once

// The built-in catalog documents, embedded at build time from standards/ and
// skills/ (see cmake/embed_files.cmake). Nothing is read from disk at run time.

#include <span>
#include <string_view>

namespace quillstead::catalog_data {

struct EmbeddedFile {
  std::string_view relative_path; // "standards/<id>.md" or "skills/<id>/SKILL.md"
  std::string_view text;
};

// Every embedded document, sorted by relative path.
std::span<const EmbeddedFile> embedded_files();

} // namespace quillstead::catalog_data
