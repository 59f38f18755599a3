/*
 * Reports what moving from one suite to another changes, for standards and skills separately: the
 * ids added and removed, and the ids whose keywords, paths or rule text differ. A template compare
 * indexes both versions by id, walks the new list for additions and field differences, then walks
 * the old list for removals. Each result list therefore follows the order of the vector it was
 * found in.
 */
#include "suite_changes.hpp"

#include <algorithm>
#include <map>

namespace quillstead {
namespace {

template <typename Document>
std::map<std::string, const Document*> by_id(const std::vector<Document>& documents) {
  std::map<std::string, const Document*> found;
  for (const Document& document : documents) {
    // emplace keeps the first document of a repeated id and ignores later ones; the map points
    // into `documents`, which must outlive it.
    found.emplace(document.id, &document);
  }
  return found;
}

// Compares two versions of one kind of document; `rule_of` gives the text
// whose change is reported as a changed rule (none for skills).
template <typename Document, typename RuleOf>
DocumentChanges compare(const std::vector<Document>& from, const std::vector<Document>& to,
                        RuleOf rule_of) {
  DocumentChanges changes;
  const auto old_by_id = by_id(from);
  const auto new_by_id = by_id(to);
  for (const Document& document : to) {
    const auto old = old_by_id.find(document.id);
    if (old == old_by_id.end()) {
      changes.added.push_back(document.id);
      continue;
    }
    const Document& before = *old->second;
    if (before.selectors.keywords != document.selectors.keywords) {
      changes.keywords_changed.push_back(document.id);
    }
    if (before.selectors.paths != document.selectors.paths) {
      changes.paths_changed.push_back(document.id);
    }
    // For skills both sides give an empty string, so rule_changed stays empty.
    if (rule_of(before) != rule_of(document)) {
      changes.rule_changed.push_back(document.id);
    }
  }
  // Removals are found by id in the new suite, in old-suite order.
  for (const Document& document : from) {
    if (!new_by_id.contains(document.id)) {
      changes.removed.push_back(document.id);
    }
  }
  return changes;
}

} // namespace

SuiteChanges suite_changes(const suite::Suite& from, const suite::Suite& to) {
  SuiteChanges changes;
  changes.from = from.pin;
  changes.to = to.pin;
  changes.standards = compare(suite::standards(from), suite::standards(to),
                              [](const Standard& standard) { return standard.rule; });
  changes.skills =
      compare(suite::skills(from), suite::skills(to), [](const Skill&) { return std::string(); });
  return changes;
}

} // namespace quillstead
