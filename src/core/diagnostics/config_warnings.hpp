#pragma once

// Warnings about quillstead.yaml and what its settings find: unknown keys,
// unknown tools under `adapters`, and standards patterns that match nothing.

#include "diagnostic.hpp"
#include "warnings.hpp"

#include <vector>

namespace quillstead::diagnostics {

// The configuration's warnings, in no particular order. A file that does not
// read as YAML gives none of its own (its error says why).
std::vector<Diagnostic> config_warnings(const RepositoryScan& scan);

} // namespace quillstead::diagnostics
