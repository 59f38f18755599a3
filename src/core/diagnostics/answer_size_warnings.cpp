#include "answer_size_warnings.hpp"

#include "adapters/answer.hpp"
#include "adapters/context_limit.hpp"
#include "adapters/session_index.hpp"
#include "config.hpp"
#include "document_parts.hpp"
#include "document_position.hpp"
#include "selection.hpp"
#include "util/utf8.hpp"
#include "warning_text.hpp"

#include <algorithm>

namespace quillstead::diagnostics {
namespace {

std::string over_the_limit() {
  return "over the agents' " + with_thousands(adapters::k_agent_context_limit) + "-character limit";
}

// Counts UTF-16 code units over every composed item, including the ones cut. "é" counts 1, and a
// character outside the Basic Multilingual Plane counts 2.
std::size_t answer_size(const std::vector<adapters::ContextItem>& items) {
  std::size_t units = 0;
  for (const adapters::ContextItem& item : items) {
    units += utf8::count_utf16_units(item.text);
  }
  return units;
}

// A standard as an answer shows it, which is by its id and rule alone.
ResolvedStandard as_resolved(const Standard& standard) {
  return ResolvedStandard{standard.id, {}, standard.rule, {}};
}

// What a session's start shows, in load order.
std::vector<ResolvedStandard> session_start_standards(const std::vector<Standard>& standards) {
  std::vector<ResolvedStandard> shown;
  for (const ChosenStandard& chosen : select_standards(standards, session_start_query())) {
    shown.push_back(as_resolved(*chosen.standard));
  }
  return shown;
}

const ScannedDocument* document_of(const RepositoryScan& scan, std::string_view id) {
  // The first scanned document whose standard carries the id. Documents without a parsed standard
  // are skipped; nullptr when none matches.
  const auto found =
      std::find_if(scan.documents.begin(), scan.documents.end(), [&](const ScannedDocument& doc) {
        return doc.standard && doc.standard->id == id;
      });
  return found == scan.documents.end() ? nullptr : &*found;
}

// At the `must-read` key of the first standard left out; at the start of
// quillstead.yaml should that standard come from no document.
Diagnostic at_must_read_key(const RepositoryScan& scan, std::string_view id, std::string message) {
  Diagnostic warning{std::string(k_config_file_name), 1, 1, Severity::warning, std::move(message)};
  const ScannedDocument* document = document_of(scan, id);
  if (document == nullptr) {
    return warning;
  }
  warning.path = document->path;
  const DocumentParts parts = read_document_parts(document->text);
  const auto* entry = parts.front_matter ? entry_of(*parts.front_matter, "must-read") : nullptr;
  if (entry != nullptr) {
    const FilePosition position = front_matter_position(document->text, entry->first.start);
    warning.line = position.line;
    warning.column = position.column;
  }
  return warning;
}

// At the `session-index` key of quillstead.yaml, which is there when the index is on.
Diagnostic at_session_index_key(const RepositoryScan& scan, std::string message) {
  Diagnostic warning{std::string(k_config_file_name), 1, 1, Severity::warning, std::move(message)};
  if (!scan.config_tree) {
    return warning;
  }
  if (const auto* entry = entry_of(*scan.config_tree, "session-index")) {
    warning.line = entry->first.start.line;
    warning.column = entry->first.start.column;
  }
  return warning;
}

// The index is cut before any must-read standard, so it warns only when every
// must-read standard fits.
void add_session_index(const RepositoryScan& scan, const std::vector<ResolvedStandard>& must_read,
                       std::vector<Diagnostic>& warnings) {
  // The must-read standards together with the standards the session index lists, composed as one
  // session-start answer.
  const auto answer = adapters::compose_indexed_session_start(
      must_read, adapters::session_index_standards(scan.standards));
  if (answer.fitted.kept == answer.items.size()) {
    return;
  }
  // The number of items cut after the first one. With 10 items and 7 kept, items[7] is named and
  // the message adds "and 2 more".
  const std::size_t more = answer.items.size() - answer.fitted.kept - 1;
  std::string message = "the session index makes the answer at session start " +
                        with_thousands(answer_size(answer.items)) + " characters long, " +
                        over_the_limit() + ", so " +
                        in_backticks(answer.items[answer.fitted.kept].key);
  message +=
      more > 0 ? " and " + std::to_string(more) + " more are left out of it" : " is left out of it";
  warnings.push_back(at_session_index_key(scan, std::move(message)));
}

void add_session_start(const RepositoryScan& scan, std::vector<Diagnostic>& warnings) {
  const auto must_read = session_start_standards(scan.standards);
  // The must-read standards alone, with no other group, as the answer at session start.
  const auto answer = adapters::compose_answer({must_read, {}}, AdapterHookEvent::session_start);
  const auto& items = answer.items;
  const std::size_t kept = answer.fitted.kept;
  if (kept == items.size()) {
    // The index is checked only when the must-read standards fit on their own, so at most one
    // session-start warning is produced.
    if (scan.session_index) {
      add_session_index(scan, must_read, warnings);
    }
    return;
  }
  const std::size_t more = items.size() - kept - 1;
  std::string message = "the must-read standards make a " + with_thousands(answer_size(items)) +
                        "-character answer at session start, " + over_the_limit() + ", so " +
                        in_backticks(items[kept].key);
  message += more > 0 ? " and " + std::to_string(more) + " more are left out" : " is left out";
  // The first item cut carries a standard's id as its key, which locates that standard's document.
  warnings.push_back(at_must_read_key(scan, items[kept].key, std::move(message)));
}

// A rule that does not fit on its own is left out of every answer to a prompt.
void add_rules(const RepositoryScan& scan, std::vector<Diagnostic>& warnings) {
  for (const ScannedDocument& document : scan.documents) {
    if (!document.standard) {
      continue;
    }
    // Each standard is composed alone as a prompt answer; kept == 1 means its rule fits.
    const auto answer = adapters::compose_answer({{as_resolved(*document.standard)}, {}},
                                                 AdapterHookEvent::user_prompt_submit);
    if (answer.fitted.kept == 1) {
      continue;
    }
    const auto marker = read_document_parts(document.text).rule_marker;
    // Without a rule marker, the position is a default FilePosition.
    const FilePosition position =
        marker ? position_of_offset(document.text, *marker) : FilePosition{};
    warnings.push_back(Diagnostic{document.path, position.line, position.column, Severity::warning,
                                  "the rule of " + in_backticks(document.standard->id) +
                                      " makes a " + with_thousands(answer_size(answer.items)) +
                                      "-character answer on its own, " + over_the_limit() +
                                      ", so agents never receive it; shorten its Rule section"});
  }
}

} // namespace

std::vector<Diagnostic> answer_size_warnings(const RepositoryScan& scan) {
  std::vector<Diagnostic> warnings;
  // Session-start warnings come first, then rule warnings in the scan's document order.
  add_session_start(scan, warnings);
  add_rules(scan, warnings);
  return warnings;
}

} // namespace quillstead::diagnostics
