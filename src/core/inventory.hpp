#pragma once

// Every standard a repository has and where each came from: what `list`
// prints, and where `show` finds a standard's document.

#include "check.hpp"
#include "document_selectors.hpp"
#include "util/result.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillstead {

// One standard of the repository, as `list` shows it.
struct ListedStandard {
  std::string id;
  // The suite pin that gave it ("recommended@1"), or the path of its document:
  // relative to the root and "/"-separated when it lies inside the root.
  std::string source;
  bool built_in = false; // given by a suite; otherwise read from `file`
  bool must_read = false;
  std::vector<std::string> superseded_by; // the ids that supersede it, in node order
  Selectors selectors;
  std::filesystem::path file; // the document that was read; empty for a built-in standard
};

// Every standard of the repository, in node order. Fails as load_repository does.
Result<std::vector<ListedStandard>> list_standards(const std::filesystem::path& root);

// The whole document of the standard with the id, unchanged: the file as it
// is now, or the embedded text of a built-in standard. Fails as
// load_repository does, with the reading error of the file, or with
// "unknown standard id: {}" followed by "; did you mean `…`?" when an id is close.
Result<std::string> standard_document(const std::filesystem::path& root, std::string_view id);

} // namespace quillstead
