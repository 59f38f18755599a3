#pragma once

// Writes a YAML node tree back as text, in block style, so that reading the
// text again gives the same tree of values.

#include "result.hpp"
#include "yaml_reader.hpp"

#include <string>

namespace quillstead::yaml {

// One document without a start marker, ending with a newline: block style with
// two-space indentation, sequence items level with their key, [] and {} for
// empty collections, no line wrapping, UTF-8 written raw, mapping keys in order.
// Fails with the emitter's problem text, or when a scalar is not valid UTF-8.
Result<std::string> write_document(const Node& document);

} // namespace quillstead::yaml
