#pragma once

// The two forms `list` prints the repository's standards in.

#include "inventory.hpp"

#include <string>
#include <vector>

namespace quillstead::cli {

// One block per standard, blank lines between them: the id, then one labelled
// line for each field, so that a change to a field is a change to one line.
// Control characters are escaped, and so is a ":" that would begin the id's
// line; empty lists read "none". Each line ends in a newline; no standards
// give "".
std::string list_text(const std::vector<ListedStandard>& standards);

// One compact JSON array of {"id", "source", "must-read", "superseded-by",
// "keywords", "paths"} objects, without a trailing newline.
std::string list_json(const std::vector<ListedStandard>& standards);

} // namespace quillstead::cli
