/*
 * Gathers the configuration warnings, each document's warnings and the answer-size warnings into
 * one list, then sorts it by file rank, path, line and column. FileOrder supplies the rank, and it
 * must be built from the same scan whose documents it ranks.
 */
#include "warnings.hpp"

#include "answer_size_warnings.hpp"
#include "config.hpp"
#include "config_warnings.hpp"
#include "document_warnings.hpp"

#include <algorithm>
#include <tuple>
#include <unordered_map>

namespace quillstead::diagnostics {
namespace {

// Files in report order: quillstead.yaml, then other places outside the
// documents (files the default pattern does not read), then the documents in
// load order.
class FileOrder {
public:
  explicit FileOrder(const RepositoryScan& scan) {
    for (std::size_t i = 0; i < scan.documents.size(); ++i) {
      // If a path appears twice, emplace keeps its first load index.
      m_documents.emplace(scan.documents[i].path, i);
    }
  }

  // quillstead.yaml ranks 0, a path that is not a document ranks 1, and a document ranks 2 plus
  // its load index, so the third document ranks 4.
  std::size_t rank(const std::string& path) const {
    if (path == k_config_file_name) {
      return 0;
    }
    const auto document = m_documents.find(path);
    return document == m_documents.end() ? 1 : 2 + document->second;
  }

private:
  std::unordered_map<std::string, std::size_t> m_documents;
};

void append(std::vector<Diagnostic>& to, std::vector<Diagnostic> from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

} // namespace

std::vector<Diagnostic> collect_warnings(const RepositoryScan& scan) {
  std::vector<Diagnostic> warnings = config_warnings(scan);
  for (const ScannedDocument& document : scan.documents) {
    append(warnings, document_warnings(document));
  }
  append(warnings, answer_size_warnings(scan));
  const FileOrder order(scan);
  // Different paths share a rank only at rank 1, where the path's byte order decides. The sort is
  // stable, so warnings at the same place keep their collection order.
  std::stable_sort(warnings.begin(), warnings.end(), [&](const Diagnostic& a, const Diagnostic& b) {
    return std::tuple(order.rank(a.path), a.path, a.line, a.column) <
           std::tuple(order.rank(b.path), b.path, b.line, b.column);
  });
  return warnings;
}

} // namespace quillstead::diagnostics
