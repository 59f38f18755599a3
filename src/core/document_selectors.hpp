#pragma once

// What selects a standard or a skill: the same record for both, read from the
// document's front matter.

#include "text_list.hpp"

namespace quillstead {

// A document is selected when a prompt holds one of its keywords or a path
// matches one of its globs. How a prompt may spell a keyword is not here: it
// is the repository's setting (quillstead.yaml's `keyword-forms`), the same
// for every document, and the built-in documents serve repositories that set
// it differently, so the selection query carries it.
struct Selectors {
  TextList keywords; // whole words or phrases, any letter case
  TextList paths;    // globs, relative to the repository root

  bool operator==(const Selectors&) const = default;
};

} // namespace quillstead
