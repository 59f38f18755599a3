#pragma once

// The two relevance predicates: prompt keywords and path globs. Each keeps a
// process-wide cache of compiled patterns behind its own lock.

#include <string>
#include <string_view>
#include <vector>

namespace quillstead {

// True when some keyword occurs in the prompt as a whole word or phrase,
// compared case-insensitively. A keyword that does not compile never matches.
bool keyword_matches(std::string_view prompt, const std::vector<std::string>& keywords);

// True when the whole path matches some glob pattern. Invalid patterns never match.
bool path_matches(std::string_view path, const std::vector<std::string>& patterns);

} // namespace quillstead
