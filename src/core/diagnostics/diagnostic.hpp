#pragma once

// One problem that `check --all` reports, at its place in a file of the
// repository. The front end renders the list as text, JSON or GitHub workflow
// commands.

#include <cstddef>
#include <string>

namespace quillstead::diagnostics {

enum class Severity { error, warning };

struct Diagnostic {
  std::string path;       // relative to the repository root, "/"-separated
  std::size_t line = 1;   // 1-based, in the file
  std::size_t column = 1; // 1-based, in characters
  Severity severity = Severity::error;
  std::string message;
};

} // namespace quillstead::diagnostics
