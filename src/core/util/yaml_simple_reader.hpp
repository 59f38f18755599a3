#pragma once

// A quick reader for the plainest YAML: a block mapping of one-line values, as
// front-matter blocks almost always are. It gives exactly the tree that
// read_documents would give, or nothing when the text goes beyond its narrow
// grammar, in which case the caller reads the text with read_documents.

#include "yaml_reader.hpp"

#include <optional>
#include <string_view>

namespace quillstead::yaml {

// The tree of a text made of "key: value" lines at column 0, where a value is a
// plain or quoted scalar, a flow sequence of such scalars on the same line, or,
// after an empty value, a block sequence of them ("- item" lines). Nothing for
// any other text, including every text that read_documents would reject.
std::optional<Node> read_simple_mapping(std::string_view text);

} // namespace quillstead::yaml
