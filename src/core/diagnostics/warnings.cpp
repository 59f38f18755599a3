#include "warnings.hpp"

namespace quillstead::diagnostics {

std::vector<Diagnostic> collect_warnings(const RepositoryScan& /*scan*/) {
  return {};
}

} // namespace quillstead::diagnostics
