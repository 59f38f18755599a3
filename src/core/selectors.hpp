#pragma once

// The two relevance predicates: prompt keywords and path globs. Each keeps a
// process-wide cache of compiled patterns behind its own lock.

#include "util/glob.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillstead {

// A keyword compiled into a whole-word, case-insensitive search. Immutable, so
// one handle may be used by several threads at once.
class KeywordRegex {
public:
  struct Code; // the regular-expression engine's compiled form

  explicit KeywordRegex(std::unique_ptr<Code> code);
  ~KeywordRegex();

  // Compiles one keyword, or gives nothing when the engine rejects it (text
  // that is not valid UTF-8, or a pattern beyond the engine's size limit).
  static std::unique_ptr<const KeywordRegex> compile(std::string_view keyword);

  // True when the keyword occurs anywhere in the text. Text that is not valid
  // UTF-8 is searched only in its valid parts.
  bool search(std::string_view text) const;

private:
  std::unique_ptr<Code> m_code;
};

// A prompt made ready to be checked against many keywords. It keeps a copy with
// ASCII letters in lower case, which rules out most keywords by a plain
// substring search before any of them is compiled. The text must outlive it.
class KeywordPrompt {
public:
  explicit KeywordPrompt(std::string_view text);

  std::string_view text() const { return m_text; }

  // False only when the keyword certainly does not occur in the prompt, whole
  // word or not; true when it may (or when the cheap check cannot tell).
  bool may_contain(std::string_view keyword) const;

private:
  std::string_view m_text;
  std::string m_folded;
  bool m_ascii = true;
};

// True when some keyword occurs in the prompt as a whole word or phrase,
// compared case-insensitively. A keyword that does not compile never matches.
bool keyword_matches(std::string_view prompt, const std::vector<std::string>& keywords);

// The same, for a prompt checked against the keywords of many documents.
bool keyword_matches(const KeywordPrompt& prompt, const std::vector<std::string>& keywords);

// True when the whole path matches some glob pattern. Invalid patterns never match.
bool path_matches(std::string_view path, const std::vector<std::string>& patterns);

// The first of the keywords, in list order, that keyword_matches would find in
// the prompt; null when none does. `context --explain` names it.
const std::string* first_matching_keyword(const KeywordPrompt& prompt,
                                          const std::vector<std::string>& keywords);

// The first of the patterns, in list order, that matches the whole path; null
// when none does.
const std::string* first_matching_glob(std::string_view path,
                                       const std::vector<std::string>& patterns);

// The cached matcher of a keyword, compiled on first use; null when it does not compile.
std::shared_ptr<const KeywordRegex> compiled_keyword_regex(std::string_view keyword);

// The cached compiled pattern, compiled on first use; null when the pattern is invalid.
std::shared_ptr<const glob::Pattern> compiled_glob(std::string_view pattern);

} // namespace quillstead
