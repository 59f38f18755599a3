#pragma once

// Which spellings of a keyword a prompt may use: the keyword as written, or
// also the common English forms of its last word (quillstead.yaml's
// `keyword-forms`).

#include <string>
#include <string_view>
#include <vector>

namespace quillstead {

enum class KeywordForms {
  exact,     // the keyword as written, the default
  inflected, // also the plural, past and -ing forms of its last word
};

// The spellings of a keyword under `inflected`: the text they all start with
// and what may follow it. The keyword itself is `stem` + `own_ending`; each of
// `other_endings` after `stem` makes another form. A keyword that does not end
// in an ASCII letter has no other forms.
struct WordForms {
  std::string_view stem;
  std::string_view own_ending;
  std::vector<std::string_view> other_endings;
};

// The forms of the keyword's last word, pointing into the keyword.
WordForms word_forms(std::string_view keyword);

// The part of the keyword that every one of its forms holds (word_forms(k).stem,
// without building the endings).
std::string_view shared_stem(std::string_view keyword);

} // namespace quillstead
