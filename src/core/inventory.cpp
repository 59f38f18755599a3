#include "inventory.hpp"

#include "suite.hpp"
#include "util/closest_name.hpp"
#include "util/file_io.hpp"
#include "util/utf8.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace quillstead {
namespace {

// A suite standard's id and the pin of the suite that gave it.
struct PinnedId {
  std::string_view id;
  std::string_view pin;
};

// The suite standards in the order load_repository puts them first in
// the graph: pinned suites in pin order, each once, and each in suite order.
std::vector<PinnedId> suite_standard_ids(const Config& config) {
  std::vector<PinnedId> ids;
  std::unordered_set<const suite::Suite*> pinned;
  for (const std::string& pin : config.suites) {
    const suite::Suite* found = suite::find_suite(pin);
    if (found == nullptr || !pinned.insert(found).second) {
      continue;
    }
    for (const std::string_view id : found->standard_ids) {
      ids.push_back(PinnedId{id, found->pin});
    }
  }
  return ids;
}

// The path relative to the root when it lies inside it; as it is otherwise
// (a document found through an absolute pattern elsewhere).
std::string shown_path(const std::filesystem::path& root, const std::filesystem::path& file) {
  const std::filesystem::path relative = file.lexically_relative(root);
  const bool inside = !relative.empty() && *relative.begin() != "..";
  return utf8::to_valid((inside ? relative : file).generic_string());
}

// For each superseded id, the ids that supersede it, in node order.
std::unordered_map<std::string_view, std::vector<std::string>>
superseders(const std::vector<Standard>& standards) {
  std::unordered_map<std::string_view, std::vector<std::string>> by_target;
  for (const Standard& standard : standards) {
    for (const std::string& target : standard.supersedes) {
      std::vector<std::string>& ids = by_target[target];
      if (ids.empty() || ids.back() != standard.id) {
        ids.push_back(standard.id);
      }
    }
  }
  return by_target;
}

Error unknown_standard_id(std::string_view id, const std::vector<ListedStandard>& listed) {
  std::vector<std::string_view> known;
  known.reserve(listed.size());
  for (const ListedStandard& standard : listed) {
    known.push_back(standard.id);
  }
  const std::string suggestion = closest_name::did_you_mean(id, known);
  return Error{"unknown standard id: " + std::string(id) +
               (suggestion.empty() ? "" : "; " + suggestion)};
}

// The document of a standard that the suite `pin` gave.
std::string_view builtin_document(std::string_view pin, std::string_view id) {
  const suite::Suite* found = suite::find_suite(pin);
  return found == nullptr ? std::string_view() : suite::standard_text(*found, id);
}

} // namespace

Result<std::vector<ListedStandard>> list_standards(const std::filesystem::path& root) {
  TRY_ASSIGN(const LoadedRepository repository, load_repository(root));
  const StandardGraph& graph = repository.graph;
  const std::vector<PinnedId> pinned = suite_standard_ids(repository.config);
  const auto superseded_by = superseders(graph.standards());

  std::vector<ListedStandard> listed;
  for (std::size_t node = 0; node < graph.standards().size(); ++node) {
    const Standard& standard = graph.standards()[node];
    ListedStandard entry;
    entry.id = standard.id;
    entry.must_read = standard.must_read;
    entry.selectors = standard.selectors;
    if (node < pinned.size() && pinned[node].id == standard.id) {
      entry.source = pinned[node].pin;
      entry.built_in = true;
    } else {
      entry.source = shown_path(root, standard.path);
      entry.file = standard.path;
    }
    if (const auto found = superseded_by.find(standard.id); found != superseded_by.end()) {
      entry.superseded_by = found->second;
    }
    listed.push_back(std::move(entry));
  }
  return listed;
}

Result<std::string> standard_document(const std::filesystem::path& root, std::string_view id) {
  TRY_ASSIGN(const std::vector<ListedStandard> listed, list_standards(root));
  const auto found = std::find_if(listed.begin(), listed.end(),
                                  [&](const ListedStandard& entry) { return entry.id == id; });
  if (found == listed.end()) {
    return fail(unknown_standard_id(id, listed));
  }
  if (found->built_in) {
    return std::string(builtin_document(found->source, id));
  }
  return file_io::read_text_file(found->file);
}

} // namespace quillstead
