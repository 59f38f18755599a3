#include "keyword_forms.hpp"

// The forms are made by spelling rules, not by a dictionary, and only for the
// last word of a keyword, so that a phrase keeps its first words exact:
//
//   ends in a consonant and y   policy: policies, policied, policying
//   ends in e                   make: makes, maked, making (seeing keeps its e)
//   ends in s, x, z, o, ch, sh  fix: fixes, fixed, fixing; repo: repos, repoes
//   anything else               test: tests, tested, testing
//
// The rules over-generate ("maked", "repoes"); a string that is no English word
// costs nothing, since prompts do not hold it. They under-generate too: no
// doubled consonant ("committed"), no irregular form ("ran"), no
// comparative. A form is still a whole word, so "test" never matches
// "testament" or "contest".

namespace quillstead {
namespace {

char lower_ascii(char character) {
  return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a')
                                              : character;
}

bool is_ascii_letter(char character) {
  const char lower = lower_ascii(character);
  return lower >= 'a' && lower <= 'z';
}

bool is_consonant(char character) {
  const char lower = lower_ascii(character);
  return is_ascii_letter(lower) && std::string_view("aeiou").find(lower) == std::string_view::npos;
}

// Which rule a keyword's end falls under.
enum class Ending { none, consonant_y, e, sibilant, other };

Ending ending_of(std::string_view keyword) {
  if (keyword.empty() || !is_ascii_letter(keyword.back())) {
    return Ending::none;
  }
  const char last = lower_ascii(keyword.back());
  const char before = keyword.size() > 1 ? lower_ascii(keyword[keyword.size() - 2]) : '\0';
  if (last == 'y' && is_consonant(before)) {
    return Ending::consonant_y;
  }
  if (last == 'e' && before != '\0') {
    return Ending::e;
  }
  if (std::string_view("sxzo").find(last) != std::string_view::npos ||
      (last == 'h' && (before == 'c' || before == 's'))) {
    return Ending::sibilant;
  }
  return Ending::other;
}

bool drops_last_letter(Ending ending) {
  return ending == Ending::consonant_y || ending == Ending::e;
}

} // namespace

std::string_view shared_stem(std::string_view keyword) {
  return drops_last_letter(ending_of(keyword)) ? keyword.substr(0, keyword.size() - 1) : keyword;
}

WordForms word_forms(std::string_view keyword) {
  const Ending ending = ending_of(keyword);
  const std::string_view stem = shared_stem(keyword);
  WordForms forms{stem, keyword.substr(stem.size()), {}};
  switch (ending) {
  case Ending::none:
    break;
  case Ending::consonant_y:
    forms.other_endings = {"ies", "ied", "ying"};
    break;
  case Ending::e:
    // A double e stays before -ing: seeing, agreeing.
    forms.other_endings = {"es", "ed",
                           lower_ascii(keyword[keyword.size() - 2]) == 'e' ? "eing" : "ing"};
    break;
  case Ending::sibilant:
    forms.other_endings = {"s", "es", "ed", "ing"};
    break;
  case Ending::other:
    forms.other_endings = {"s", "ed", "ing"};
    break;
  }
  return forms;
}

} // namespace quillstead
