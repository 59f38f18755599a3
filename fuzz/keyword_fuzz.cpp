// Keyword matching: any keyword compiles or is skipped, any prompt is searched,
// and a keyword that begins and ends with a word character is always found as
// a whole word in a prompt that holds it, in any ASCII case. With inflected
// forms a keyword is found wherever it is found as written, and its first
// occurrence is found exactly when a search finds it.
// Input: the keyword on the first line, the prompt after it.

#include "fuzz_support.hpp"
#include "selectors.hpp"
#include "util/utf8.hpp"

#include <cctype>
#include <string>

using namespace quillstead;
using quillstead::fuzz::require;

namespace {

bool is_ascii_word_character(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x80) {
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  return out;
}

void check_inflected(std::string_view keyword, std::string_view prompt, bool found_as_written) {
  auto inflected = KeywordRegex::compile(keyword, KeywordForms::inflected);
  require(inflected != nullptr, "a keyword that compiles as written compiles with its forms");
  const bool found = inflected->search(prompt);
  require(found || !found_as_written, "a keyword found as written is found with its forms");
  require(inflected->find(prompt).has_value() == found, "find and search agree");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [keyword, prompt] = fuzz::split_first_line(fuzz::as_text(data, size));
  // The process-wide cache would grow with every distinct keyword, so the
  // compiled form is used directly; the cache adds only locking around it.
  auto regex = KeywordRegex::compile(keyword);
  if (!regex) {
    return 0;
  }
  (void)regex->search(prompt);
  const bool word_ends = !keyword.empty() && is_ascii_word_character(keyword.front()) &&
                         is_ascii_word_character(keyword.back());
  if (word_ends && utf8::is_valid(keyword)) {
    const std::string framed = "(" + ascii_upper(keyword) + ").";
    require(regex->search(framed), "a keyword is found as a whole word in any ASCII case");
    require(!regex->search(std::string(keyword) + "x"), "a keyword is not found inside a word");
  }
  check_inflected(keyword, prompt, regex->search(prompt));
  return 0;
}
