#pragma once

// The session index (quillstead.yaml's `session-index`): at a session's start,
// after the must-read standards, one line per other standard, "- id: title",
// so that the model knows what the repository holds and can ask for one.

#include "adapters/context_limit.hpp"
#include "standard.hpp"

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace quillstead::adapters {

inline constexpr std::string_view k_session_index_heading =
    "Other project standard(s) \u2014 to read one, run `quillstead show <id>`:\n";

// The command that lists every standard, for the index entries an answer left out.
inline constexpr std::string_view k_session_index_command = "quillstead list";

// The standards an index lists: neither must-read nor superseded by another
// standard, in the order given.
std::vector<const Standard*> session_index_standards(const std::vector<Standard>& standards);

// One item per standard, "- id: title", the first under the heading, after a
// blank line when must-read standards come before it. Each item's key is the id.
std::vector<ContextItem> session_index_items(const std::vector<const Standard*>& standards,
                                             bool after_must_read);

// The session-start answer's text for the items, the first `must_read` of
// them the must-read standards and the rest the index: the must-read items
// exactly as fit_context fits them alone (their closing line names
// `must_read_command`), then the index items while they and a closing line
// naming the rest still fit. The index is cut first and never takes a
// must-read standard's place: when the must-read standards leave no room for
// it and its closing line, it is left out whole.
FittedContext fit_session_start(std::span<const ContextItem> items, std::size_t must_read,
                                std::string_view must_read_command);

} // namespace quillstead::adapters
