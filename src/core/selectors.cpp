#include "selectors.hpp"

#include "util/utf8.hpp"

// A keyword is searched as "(?i)\b{keyword}\b" with its regular-expression
// characters escaped. The engine's own \b under Unicode rules counts only
// letters, numbers and "_" as word characters, so the boundary is spelt out
// with lookarounds over letters, marks, decimal digits and connector
// punctuation; other numbers (Roman numerals, fractions) are not word characters.
//
// A boundary next to the keyword only has to look outwards: the keyword's own
// end character decides which side is which (case variants of a character are
// word characters exactly when it is one). Spelling out the two-sided \b
// instead makes every search about forty times slower, because the engine can
// no longer skip ahead to the keyword's first character.
//
// Under `inflected` the keyword's last word may take other endings: the pattern
// is the shared stem, then the keyword's own ending or, in a capture group, one
// of the others (keyword_forms), so a match tells which form the prompt used.
// Every ending is a run of ASCII letters after a keyword that ends in one, so
// the boundary after it is the same as after the keyword.

#define PCRE2_CODE_UNIT_WIDTH 8
#include <algorithm>
#include <functional>
#include <mutex>
#include <pcre2.h>
#include <unordered_map>

namespace quillstead {
namespace {

constexpr std::string_view k_regex_special_characters = "#$&()*+-.?[\\]^{|}~";
constexpr std::string_view k_word_class = "[\\p{L}\\p{M}\\p{Nd}\\p{Pc}]";

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};

struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// One match record per thread, reused by every search on it: the engine keeps
// its working memory there, so searches after the first allocate nothing. It
// has room for the capture group that holds another form of a keyword.
pcre2_match_data* thread_match_data() {
  thread_local std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
      pcre2_match_data_create(2, nullptr));
  return data.get();
}

pcre2_code* compile_pattern(std::string_view pattern, uint32_t options) {
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                       PCRE2_UTF | PCRE2_UCP | options, &error_code, &error_offset, nullptr);
}

// Whether the character that starts at `offset` of valid UTF-8 text is a word character.
bool is_word_character_at(std::string_view text, std::size_t offset) {
  static const std::unique_ptr<pcre2_code, CodeDeleter> word_class(
      compile_pattern(k_word_class, 0));
  return pcre2_match(word_class.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                     offset, PCRE2_ANCHORED, thread_match_data(), nullptr) >= 0;
}

std::size_t last_character_offset(std::string_view text) {
  std::size_t offset = text.size() - 1;
  while (offset > 0 && (static_cast<unsigned char>(text[offset]) & 0xC0u) == 0x80u) {
    --offset;
  }
  return offset;
}

// The lookarounds that make up "\b" at the keyword's two ends. For the empty
// keyword both sit at one spot, which is then some boundary of the prompt.
std::pair<std::string, std::string> keyword_boundaries(std::string_view keyword) {
  const std::string word(k_word_class);
  if (keyword.empty()) {
    return {"(?:(?<=" + word + ")(?!" + word + ")|(?<!" + word + ")(?=" + word + "))", ""};
  }
  const KeywordEnds ends = keyword_ends(keyword);
  return {(ends.word_at_start ? "(?<!" : "(?<=") + word + ")",
          (ends.word_at_end ? "(?!" : "(?=") + word + ")"};
}

void append_escaped(std::string& pattern, std::string_view text) {
  for (const char character : text) {
    if (k_regex_special_characters.find(character) != std::string_view::npos) {
      pattern += '\\';
    }
    pattern += character;
  }
}

// The keyword's spellings: under `exact` the keyword alone.
WordForms spellings_of(std::string_view keyword, KeywordForms forms) {
  return forms == KeywordForms::inflected ? word_forms(keyword) : WordForms{keyword, "", {}};
}

std::string keyword_pattern(std::string_view keyword, KeywordForms forms) {
  const auto [before, after] = keyword_boundaries(keyword);
  const WordForms spellings = spellings_of(keyword, forms);
  std::string pattern = "(?i)";
  pattern.reserve(pattern.size() + before.size() + after.size() + 2 * keyword.size());
  pattern += before;
  append_escaped(pattern, spellings.stem);
  if (spellings.other_endings.empty()) {
    append_escaped(pattern, spellings.own_ending);
  } else {
    pattern += "(?:";
    append_escaped(pattern, spellings.own_ending);
    pattern += "|(";
    for (std::size_t i = 0; i < spellings.other_endings.size(); ++i) {
      pattern += i > 0 ? "|" : "";
      append_escaped(pattern, spellings.other_endings[i]);
    }
    pattern += "))";
  }
  pattern += after;
  return pattern;
}

char fold_ascii(char character) {
  return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a')
                                              : character;
}

bool is_ascii(char character) {
  return static_cast<unsigned char>(character) < 0x80;
}

// Under Unicode simple case folding only these ASCII letters have a partner
// outside ASCII: K with the Kelvin sign U+212A and S with the long s U+017F.
bool has_non_ascii_case_partner(char character) {
  const char folded = fold_ascii(character);
  return folded == 'k' || folded == 's';
}

// Whether the keyword occurs in the text, both compared with ASCII letters
// folded to lower case; the text is folded already.
bool contains_folded(std::string_view folded_text, std::string_view keyword) {
  if (keyword.empty()) {
    return true;
  }
  const char first = fold_ascii(keyword.front());
  const std::string_view rest = keyword.substr(1);
  for (std::size_t at = folded_text.find(first); at != std::string_view::npos;
       at = folded_text.find(first, at + 1)) {
    const std::string_view candidate = folded_text.substr(at + 1, rest.size());
    if (candidate.size() < rest.size()) {
      return false;
    }
    if (std::equal(rest.begin(), rest.end(), candidate.begin(),
                   [](char wanted, char found) { return fold_ascii(wanted) == found; })) {
      return true;
    }
  }
  return false;
}

// Hashing that accepts a string_view, so a cache lookup builds no string.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

template <typename Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

// Looks a text up in a cache, compiling and storing it on a miss. Failed
// compilations are not stored, so they are tried again next time.
template <typename Value, typename Compile>
std::shared_ptr<const Value> cached(std::mutex& lock, TextMap<std::shared_ptr<const Value>>& cache,
                                    std::string_view text, Compile compile) {
  const std::lock_guard<std::mutex> guard(lock);
  if (const auto found = cache.find(text); found != cache.end()) {
    return found->second;
  }
  std::shared_ptr<const Value> compiled = compile(text);
  if (compiled) {
    cache.emplace(std::string(text), compiled);
  }
  return compiled;
}

} // namespace

KeywordEnds keyword_ends(std::string_view keyword) {
  if (keyword.empty()) {
    return {};
  }
  return {is_word_character_at(keyword, 0),
          is_word_character_at(keyword, last_character_offset(keyword))};
}

struct KeywordRegex::Code {
  explicit Code(pcre2_code* code) : compiled(code) {}
  Code(const Code&) = delete;
  Code& operator=(const Code&) = delete;
  ~Code() { pcre2_code_free(compiled); }

  pcre2_code* compiled;
};

KeywordRegex::KeywordRegex(std::unique_ptr<Code> code) : m_code(std::move(code)) {}

KeywordRegex::~KeywordRegex() = default;

std::unique_ptr<const KeywordRegex> KeywordRegex::compile(std::string_view keyword,
                                                          KeywordForms forms) {
  if (!utf8::is_valid(keyword)) {
    return nullptr; // the engine would reject the pattern
  }
  pcre2_code* compiled = compile_pattern(keyword_pattern(keyword, forms), PCRE2_MATCH_INVALID_UTF);
  if (compiled == nullptr) {
    return nullptr;
  }
  return std::make_unique<const KeywordRegex>(std::make_unique<Code>(compiled));
}

bool KeywordRegex::search(std::string_view text) const {
  static constexpr char k_empty[] = "";
  const char* subject = text.empty() ? k_empty : text.data();
  const int result = pcre2_match(m_code->compiled, reinterpret_cast<PCRE2_SPTR>(subject),
                                 text.size(), 0, 0, thread_match_data(), nullptr);
  return result >= 0;
}

std::optional<KeywordRegex::Occurrence> KeywordRegex::find(std::string_view text) const {
  static constexpr char k_empty[] = "";
  const char* subject = text.empty() ? k_empty : text.data();
  pcre2_match_data* data = thread_match_data();
  const int result = pcre2_match(m_code->compiled, reinterpret_cast<PCRE2_SPTR>(subject),
                                 text.size(), 0, 0, data, nullptr);
  if (result < 0) {
    return std::nullopt;
  }
  const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data);
  // A count of 2 means the capture group, which holds the other forms, took part.
  return Occurrence{text.substr(offsets[0], offsets[1] - offsets[0]), result == 2};
}

std::shared_ptr<const KeywordRegex> compiled_keyword_regex(std::string_view keyword,
                                                           KeywordForms forms) {
  static std::mutex lock;
  static TextMap<std::shared_ptr<const KeywordRegex>> cache;
  static std::mutex inflected_lock;
  static TextMap<std::shared_ptr<const KeywordRegex>> inflected_cache;
  const bool exact = forms == KeywordForms::exact;
  return cached<KeywordRegex>(exact ? lock : inflected_lock, exact ? cache : inflected_cache,
                              keyword, [forms](std::string_view text) {
                                return std::shared_ptr<const KeywordRegex>(
                                    KeywordRegex::compile(text, forms));
                              });
}

std::shared_ptr<const glob::Pattern> compiled_glob(std::string_view pattern) {
  static std::mutex lock;
  static TextMap<std::shared_ptr<const glob::Pattern>> cache;
  return cached<glob::Pattern>(lock, cache, pattern, [](std::string_view text) {
    auto compiled = glob::Pattern::compile(text);
    return compiled ? std::make_shared<const glob::Pattern>(std::move(*compiled)) : nullptr;
  });
}

namespace {

std::size_t pair_index(char first, char second) {
  return static_cast<std::size_t>(static_cast<unsigned char>(first)) << 8U |
         static_cast<unsigned char>(second);
}

} // namespace

KeywordPrompt::KeywordPrompt(std::string_view text, KeywordForms forms)
    : m_text(text), m_forms(forms) {
  m_folded.reserve(text.size());
  for (const char character : text) {
    m_folded += fold_ascii(character);
    m_ascii = m_ascii && is_ascii(character);
  }
  for (std::size_t at = 1; at < m_folded.size(); ++at) {
    m_pairs.set(pair_index(m_folded[at - 1], m_folded[at]));
  }
}

bool KeywordPrompt::is_plain(char character) const {
  return is_ascii(character) && (m_ascii || !has_non_ascii_case_partner(character));
}

bool KeywordPrompt::may_hold_pairs(std::string_view text) const {
  for (std::size_t at = 1; at < text.size(); ++at) {
    const char first = text[at - 1];
    const char second = text[at];
    // Which characters are plain is asked only of a pair the prompt lacks.
    if (!m_pairs.test(pair_index(fold_ascii(first), fold_ascii(second))) && is_plain(first) &&
        is_plain(second)) {
      return false;
    }
  }
  return true;
}

// A match is the keyword's characters, each compared case-insensitively. An
// ASCII keyword's characters can only match ASCII characters of the prompt (so
// the same bytes, ASCII-folded), unless a K or an S meets a prompt that may
// hold the Kelvin sign or the long s. Any other keyword is left to the engine.
bool KeywordPrompt::may_contain(std::string_view keyword) const {
  for (const char character : keyword) {
    if (!is_ascii(character) || (!m_ascii && has_non_ascii_case_partner(character))) {
      return true;
    }
  }
  return contains_folded(m_folded, keyword);
}

bool keyword_matches(std::string_view prompt, const TextList& keywords) {
  if (keywords.empty()) {
    return false;
  }
  return keyword_matches(KeywordPrompt(prompt), keywords);
}

bool keyword_matches(const KeywordPrompt& prompt, const TextList& keywords) {
  return first_matching_keyword(prompt, keywords) != nullptr;
}

bool path_matches(std::string_view path, const TextList& patterns) {
  return first_matching_glob(path, patterns) != nullptr;
}

namespace {

// False when no form of the keyword can occur in the prompt, judged by its
// pairs of characters. Every form starts with the keyword without its last
// character (the shared stem is the keyword or one character shorter).
bool may_occur_quickly(const KeywordPrompt& prompt, std::string_view keyword) {
  return keyword.empty() || prompt.may_hold_pairs(keyword.substr(0, keyword.size() - 1));
}

// False when no form of the keyword can occur in the prompt. Every form
// starts with the shared stem, so the stem is what the prompt must contain.
bool may_occur(const KeywordPrompt& prompt, std::string_view keyword) {
  if (!may_occur_quickly(prompt, keyword)) {
    return false;
  }
  return prompt.may_contain(prompt.forms() == KeywordForms::exact ? keyword : shared_stem(keyword));
}

// The first keyword that occurs in the prompt. `searched` gives the part of a
// keyword that the prompt must contain; a loop of its own per kind of forms
// keeps the choice out of the loop, which the hook runs over every keyword.
template <typename Searched>
const std::string_view* first_occurring(const KeywordPrompt& prompt, const TextList& keywords,
                                        Searched searched) {
  for (const std::string_view& keyword : keywords) {
    if (!may_occur_quickly(prompt, keyword) || !prompt.may_contain(searched(keyword))) {
      continue;
    }
    const auto regex = compiled_keyword_regex(keyword, prompt.forms());
    if (regex && regex->search(prompt.text())) {
      return &keyword;
    }
  }
  return nullptr;
}

} // namespace

const std::string_view* first_matching_keyword(const KeywordPrompt& prompt,
                                               const TextList& keywords) {
  if (prompt.forms() == KeywordForms::exact) {
    return first_occurring(prompt, keywords, [](std::string_view keyword) { return keyword; });
  }
  return first_occurring(prompt, keywords, shared_stem);
}

std::optional<KeywordMatch> first_keyword_match(const KeywordPrompt& prompt,
                                                const TextList& keywords) {
  for (const std::string_view& keyword : keywords) {
    if (!may_occur(prompt, keyword)) {
      continue;
    }
    const auto regex = compiled_keyword_regex(keyword, prompt.forms());
    if (const auto occurrence = regex ? regex->find(prompt.text()) : std::nullopt) {
      return KeywordMatch{&keyword, occurrence->is_other_form
                                        ? std::optional<std::string_view>(occurrence->text)
                                        : std::nullopt};
    }
  }
  return std::nullopt;
}

const std::string_view* first_matching_glob(std::string_view path, const TextList& patterns) {
  for (const std::string_view& pattern : patterns) {
    const auto glob = compiled_glob(pattern);
    if (glob && glob->matches(path)) {
      return &pattern;
    }
  }
  return nullptr;
}

} // namespace quillstead
