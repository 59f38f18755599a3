#pragma once

// What moving a pin from one built-in suite version to another changes for a
// repository: the standards and skills it gains and loses, and those whose
// selectors or rule differ. `update` reports it, so that a team sees what the
// move costs before and after making it.

#include "suite.hpp"

#include <string>
#include <vector>

namespace quillstead {

// The ids of one kind of document, by change, each list in suite order.
struct DocumentChanges {
  std::vector<std::string> added;
  std::vector<std::string> removed;
  std::vector<std::string> keywords_changed;
  std::vector<std::string> paths_changed;
  std::vector<std::string> rule_changed; // standards only: the text an agent receives

  bool empty() const {
    return added.empty() && removed.empty() && keywords_changed.empty() && paths_changed.empty() &&
           rule_changed.empty();
  }
};

struct SuiteChanges {
  std::string from; // the pin as configured
  std::string to;   // the pin it moves to
  DocumentChanges standards;
  DocumentChanges skills;
};

// The changes from one suite to another.
SuiteChanges suite_changes(const suite::Suite& from, const suite::Suite& to);

} // namespace quillstead
