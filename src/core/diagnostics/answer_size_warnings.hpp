#pragma once

// Warnings about answers that cannot reach the agent whole: the must-read
// standards together at a session's start, or one rule on its own in answer to
// a prompt. The hook keeps its answers within the agent tools' limit by leaving
// standards out, so these standards would silently go missing.

#include "diagnostic.hpp"
#include "warnings.hpp"

#include <vector>

namespace quillstead::diagnostics {

// The answer-size warnings, in no particular order. Only standards from the
// repository's own documents are placed in a file; the catalog's always fit.
std::vector<Diagnostic> answer_size_warnings(const RepositoryScan& scan);

} // namespace quillstead::diagnostics
