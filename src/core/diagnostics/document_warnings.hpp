#pragma once

// Warnings about one repository standard document: unknown front-matter keys,
// keywords that cannot match as meant, path globs that never match, and a Rule
// section read from a marker that is not a heading of its own.

#include "diagnostic.hpp"
#include "warnings.hpp"

#include <vector>

namespace quillstead::diagnostics {

// The document's warnings, in no particular order. Unknown keys are reported
// for any front matter that reads as a mapping (a misspelt `ID:` is the cause
// of the error about a missing id); the rest only for a document that parsed.
std::vector<Diagnostic> document_warnings(const ScannedDocument& document);

} // namespace quillstead::diagnostics
