#include "adapters/session_index.hpp"

#include "graph.hpp"

#include <string>

namespace quillstead::adapters {

std::vector<const Standard*> session_index_standards(const std::vector<Standard>& standards) {
  const auto superseded = superseded_ids(standards);
  std::vector<const Standard*> listed;
  for (const Standard& standard : standards) {
    if (!standard.must_read && !superseded.contains(standard.id)) {
      listed.push_back(&standard);
    }
  }
  return listed;
}

std::vector<ContextItem> session_index_items(const std::vector<const Standard*>& standards,
                                             bool after_must_read) {
  std::vector<ContextItem> items;
  items.reserve(standards.size());
  for (const Standard* standard : standards) {
    const bool first = items.empty();
    std::string text(first ? (after_must_read ? "\n\n" : "") : "\n");
    text += first ? k_session_index_heading : "";
    text += "- ";
    text += standard->id;
    text += ": ";
    text += standard->title;
    items.push_back({std::move(text), standard->id, false});
  }
  return items;
}

FittedContext fit_session_start(std::span<const ContextItem> items, std::size_t must_read,
                                std::string_view must_read_command) {
  if (items.size() == must_read) {
    return fit_context(items, must_read_command);
  }
  // When every must-read item stays, only index entries can be left out, so
  // the closing line points to the list. Otherwise the must-read standards are
  // fitted as if there were no index.
  FittedContext with_index = fit_context(items, k_session_index_command);
  if (with_index.kept >= must_read) {
    return with_index;
  }
  return fit_context(items.first(must_read), must_read_command);
}

} // namespace quillstead::adapters
