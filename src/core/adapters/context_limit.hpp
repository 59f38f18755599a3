#pragma once

// Keeping a hook answer within what the agent tools keep of it. Claude Code and
// Codex take at most 10,000 characters of additionalContext; one more and the
// model sees a preview or a truncation note in place of the text.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quillstead::adapters {

// Counted in UTF-16 code units, as a JavaScript string's length counts (Claude
// Code); never fewer than the characters Codex counts, so both keep the text.
inline constexpr std::size_t k_agent_context_limit = 10'000;

// One standard or skill of the answer, kept or left out whole.
struct ContextItem {
  std::string text; // its lines, after the heading or blank line that goes before them
  std::string key;  // its debounce key, which also names it when left out
  bool is_skill = false;
};

// The answer's text and how many of the items, from the first, it holds.
struct FittedContext {
  std::string text;
  std::size_t kept = 0;
};

// The items' texts joined, unchanged, when they fit the limit. Otherwise the
// longest run of leading items that fits together with a closing line naming
// the items left out and how to see them: `standards_command` for standards.
FittedContext fit_context(std::span<const ContextItem> items, std::string_view standards_command);

} // namespace quillstead::adapters
