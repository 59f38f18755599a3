#pragma once

// The two relevance predicates: prompt keywords and path globs. Each keeps a
// process-wide cache of compiled patterns behind its own lock.

#include "keyword_forms.hpp"
#include "text_list.hpp"
#include "util/glob.hpp"

#include <bitset>
#include <memory>
#include <optional>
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

  // Compiles one keyword, with the forms of its last word under `inflected`,
  // or gives nothing when the engine rejects it (text that is not valid UTF-8,
  // or a pattern beyond the engine's size limit).
  static std::unique_ptr<const KeywordRegex> compile(std::string_view keyword,
                                                     KeywordForms forms = KeywordForms::exact);

  // True when the keyword occurs anywhere in the text. Text that is not valid
  // UTF-8 is searched only in its valid parts.
  bool search(std::string_view text) const;

  // The keyword's first occurrence in the text, as the prompt spells it, and
  // whether it is another form of the keyword's last word; nothing when search
  // would give false.
  struct Occurrence {
    std::string_view text;
    bool is_other_form = false;
  };
  std::optional<Occurrence> find(std::string_view text) const;

private:
  std::unique_ptr<Code> m_code;
};

// A prompt made ready to be checked against many keywords. It keeps a copy with
// ASCII letters in lower case, which rules out most keywords by a plain
// substring search before any of them is compiled. The text must outlive it.
class KeywordPrompt {
public:
  explicit KeywordPrompt(std::string_view text, KeywordForms forms = KeywordForms::exact);

  std::string_view text() const { return m_text; }
  KeywordForms forms() const { return m_forms; }

  // False only when the keyword certainly does not occur in the prompt, whole
  // word or not; true when it may (or when the cheap check cannot tell).
  bool may_contain(std::string_view keyword) const;

  // A quicker and weaker check of the same kind: false only when the text has
  // two adjacent characters that the prompt never has side by side. The hook
  // runs it over every keyword of every document, so it must cost next to nothing.
  bool may_hold_pairs(std::string_view text) const;

private:
  // Whether the two characters can be told apart from every prompt character
  // by their bytes alone (see may_contain).
  bool is_plain(char character) const;

  std::string_view m_text;
  std::string m_folded;
  std::bitset<65536> m_pairs; // each pair of adjacent folded bytes of the prompt
  bool m_ascii = true;
  KeywordForms m_forms = KeywordForms::exact;
};

// True when some keyword occurs in the prompt as a whole word or phrase,
// compared case-insensitively. A keyword that does not compile never matches.
bool keyword_matches(std::string_view prompt, const TextList& keywords);

// The same, for a prompt checked against the keywords of many documents, with
// the prompt's keyword forms.
bool keyword_matches(const KeywordPrompt& prompt, const TextList& keywords);

// True when the whole path matches some glob pattern. Invalid patterns never match.
bool path_matches(std::string_view path, const TextList& patterns);

// The first of the keywords, in list order, that keyword_matches would find in
// the prompt; null when none does. `context --explain` names it.
const std::string_view* first_matching_keyword(const KeywordPrompt& prompt,
                                               const TextList& keywords);
// The answer points into the list, so the list must outlive the call.
const std::string_view* first_matching_keyword(const KeywordPrompt&, TextList&&) = delete;

// The first matching keyword, as first_matching_keyword finds it, with the
// other form of its last word that the prompt uses, when it uses one.
struct KeywordMatch {
  const std::string_view* keyword = nullptr;
  std::optional<std::string_view> as_form; // points into the prompt's text
};
std::optional<KeywordMatch> first_keyword_match(const KeywordPrompt& prompt,
                                                const TextList& keywords);
std::optional<KeywordMatch> first_keyword_match(const KeywordPrompt&, TextList&&) = delete;

// The first of the patterns, in list order, that matches the whole path; null
// when none does.
const std::string_view* first_matching_glob(std::string_view path, const TextList& patterns);
const std::string_view* first_matching_glob(std::string_view, TextList&&) = delete;

// Whether a keyword starts and ends with a word character (a letter, mark,
// decimal digit or connector punctuation such as "_"), as the whole-word search
// draws its boundaries. A keyword with a non-word character at an end matches
// only where a word character stands right beside that end. Both false for the
// empty keyword.
struct KeywordEnds {
  bool word_at_start = false;
  bool word_at_end = false;
};
KeywordEnds keyword_ends(std::string_view keyword);

// The cached matcher of a keyword, compiled on first use; null when it does
// not compile. Each kind of forms has its own cache.
std::shared_ptr<const KeywordRegex>
compiled_keyword_regex(std::string_view keyword, KeywordForms forms = KeywordForms::exact);

// The cached compiled pattern, compiled on first use; null when the pattern is invalid.
std::shared_ptr<const glob::Pattern> compiled_glob(std::string_view pattern);

} // namespace quillstead
